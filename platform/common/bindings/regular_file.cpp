/*
 * Opens a file under a folder descriptor and checks what it is on the open descriptor; also writes
 * buffers whole. Failures come back as a kind together with the system's error.
 */
#include "lumora/platform/common/bindings/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace lumora::common::bindings {

Expected<RegularFile, RegularFileFailure> openRegularFile(int folder,
                                                          const std::filesystem::path& name,
                                                          uint64_t maxBytes, Links links) {
  using Kind = RegularFileFailure::Kind;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; with Links::Refused, O_NOFOLLOW
  // makes a link at the name fail with ELOOP.
  const int noFollow = links == Links::Refused ? O_NOFOLLOW : 0;
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | noFollow | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) return makeUnexpected(RegularFileFailure{Kind::Absent});
    // A link, refused by O_NOFOLLOW.
    if (errno == ELOOP) return makeUnexpected(RegularFileFailure{Kind::NotRegular});
    return makeUnexpected(RegularFileFailure{Kind::Unreadable, errno});
  }
  // Type and size come from fstat on the open descriptor, so they describe the file actually
  // opened.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return makeUnexpected(RegularFileFailure{Kind::Unreadable, errno});
  if (!S_ISREG(info.st_mode)) return makeUnexpected(RegularFileFailure{Kind::NotRegular});
  const auto size = static_cast<uint64_t>(info.st_size);
  if (size > maxBytes) return makeUnexpected(RegularFileFailure{Kind::TooLarge});
  return RegularFile{std::move(fd), size, info};
}

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// Loops over short writes and EINTR; any other error ends the loop and returns errno.
int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace lumora::common::bindings
