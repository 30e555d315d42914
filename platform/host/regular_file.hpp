// Reading the files this process keeps in its data folders, whoever else may
// have put something under their names: a link is never followed, a FIFO or
// device never opened for reading, and no more than a stated size is read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "lumora/platform/common/bindings/regular_file.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/host/platform_error.hpp"

namespace lumora::host {

// Which file a name held when it was looked at. The number of a file that
// is gone may be given to the next one, and file times may have whole
// seconds: an equal identity means the same file only while that file is
// kept open (which keeps its number its own).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The entry under `path` itself (a link is not followed); nothing when the
// name holds nothing.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);
// The open file `file`; nothing when it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const common::UniqueFd& file);

// The whole content of the regular file `path`, at most `limit` bytes, and
// which file was read; an error for anything else (missing, a link, a FIFO,
// a device, a folder, larger than `limit`).
struct RegularFileContents {
  std::vector<uint8_t> bytes;
  FileIdentity identity;
};
common::Expected<RegularFileContents, PlatformError> readRegularFile(
    const std::filesystem::path& path, size_t limit);

// As readRegularFile, with the file still open; with Links::Followed, a
// link under `path` is followed to the regular file it reaches, under the
// same checks.
struct KeptOpenRegularFile {
  RegularFileContents contents;
  common::UniqueFd file;
};
using common::bindings::Links;
common::Expected<KeptOpenRegularFile, PlatformError> readRegularFileKeptOpen(
    const std::filesystem::path& path, size_t limit, Links links = Links::Refused);

}  // namespace lumora::host
