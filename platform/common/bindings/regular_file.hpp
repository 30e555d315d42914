// Files that someone else may have put under a name (tiles, region packages,
// the data files the host reads): opened without waiting, so that a FIFO
// cannot hold the thread, and without following a link unless asked; only a
// regular file within its size cap is kept.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/unique_fd.hpp"

namespace lumora::common::bindings {

struct RegularFile {
  UniqueFd fd;
  uint64_t size = 0;
  struct stat status {};  // of the open file
};

struct RegularFileFailure {
  enum class Kind { Absent, NotRegular, TooLarge, Unreadable };
  Kind kind;
  int error = 0;  // the system's, for Unreadable
};

// What a link under the name leads to: refused, where outside data chose
// the name; followed to the file it reaches where the user set the link up
// (a settings file that a dotfile manager links).
enum class Links { Refused, Followed };

// `name` relative to the open folder `folder`, or AT_FDCWD.
Expected<RegularFile, RegularFileFailure> openRegularFile(int folder,
                                                          const std::filesystem::path& name,
                                                          uint64_t maxBytes,
                                                          Links links = Links::Refused);

// The text of a system error number.
std::string errnoText(int error);

// Writes all of `size` bytes; 0, or the system's error.
int writeAll(int fd, const char* data, size_t size);

}  // namespace lumora::common::bindings
