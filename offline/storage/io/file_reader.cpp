/*
 * Opens a duplicate of the caller's descriptor, takes the file size by seeking to its end, and
 * serves reads of exact length with pread loops that refuse anything past that size.
 */
#include "lumora/offline/storage/io/file_reader.hpp"

#include <unistd.h>

#include <cerrno>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::io {

FileReader::FileReader(int fd, std::string name) : name_(std::move(name)) {
  // The duplicate lets this reader's lifetime run apart from the caller's descriptor.
  fd_ = ::dup(fd);
  if (fd_ < 0) throw IOException("Can't open", name_, SystemError(errno));
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd_);
    throw IOException("Can't open", name_, SystemError(error));
  }
  size_ = static_cast<uint64_t>(end);
}

FileReader::~FileReader() {
  ::close(fd_);
}

uint64_t FileReader::Read(uint64_t offset, void* dst, uint64_t n) const {
  if (offset > size_ || n > size_ - offset)
    throw IOException("FileReader::Read() error", name_, PastTheEnd(offset, n, size_));
  auto* out = static_cast<char*>(dst);
  uint64_t done = 0;
  while (done < n) {
    // pread leaves the shared file offset alone, so separate reads do not disturb each other's
    // position.
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    // A read cut short by a signal is retried from where it stopped.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemIOException("FileReader::Read() error", name_, errno);
    // The file shrank since it was opened.
    if (got == 0)
      throw IOException("FileReader::Read() error", name_, PastTheEnd(offset, n, offset + done));
    done += static_cast<uint64_t>(got);
  }
  return n;
}

}  // namespace kvist::io
