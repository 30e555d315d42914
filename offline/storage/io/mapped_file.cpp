/*
 * Copies whole sections of a file into 8-byte aligned heap buffers with pread. A running total
 * caps how many bytes one MappedFile may hold. The file size is taken once, at construction, and
 * every range is checked against it. Map adds an alignment rule on top of Hold.
 */
#include "lumora/offline/storage/io/mapped_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kvist::io {

namespace {
std::string RangeText(uint64_t offset, uint64_t size) {
  return "Can't map range [offset, size]: " + std::to_string(offset) + ", " + std::to_string(size);
}
}  // namespace

MappedFile::MapException::MapException(uint64_t offset, uint64_t size, std::string_view fileName,
                                       std::string cause)
    : IOException(RangeText(offset, size), fileName, std::move(cause)) {}

MappedFile::Handle::Handle(std::unique_ptr<uint64_t[]> words, uint64_t size, std::string name)
    : words_(std::move(words)), size_(size), name_(std::move(name)) {}

MappedFile::MappedFile(int fd, std::string name) : name_(std::move(name)), fd_(fd) {
  // -1 is the only descriptor rejected here.
  if (fd_ == -1) throw IOException("Can't open", name_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw IOException("Can't do stat command", name_, SystemError(errno));
  size_ = static_cast<uint64_t>(st.st_size);
}

void MappedFile::CheckRange(uint64_t offset, uint64_t size) const {
  // Written so that offset + size is never formed; for example, offset 10 with size 0 on a 10-byte
  // file passes.
  if (offset > size_ || size > size_ - offset)
    throw MapException(offset, size, name_, PastTheEnd(offset, size, size_));
}

MappedFile::Handle MappedFile::Map(uint64_t offset, uint64_t size) const {
  CheckRange(offset, size);
  if (offset % 8 != 0) throw std::runtime_error("`base` address is not aligned properly");
  return Hold(offset, size);
}

MappedFile::Handle MappedFile::Hold(uint64_t offset, uint64_t size) const {
  CheckRange(offset, size);
  // held_ never exceeds kMaxHeldBytes, so the subtraction cannot wrap; with 200 MiB held, a 60 MiB
  // section exceeds the remaining 56 MiB and throws.
  if (size > kMaxHeldBytes - held_)
    throw MapException(offset, size, name_, "more than a tile holds in memory");
  // One word at least, so that an empty section has a non-null address too.
  auto words = std::make_unique_for_overwrite<uint64_t[]>(size / 8 + 1);
  // For example, a 16-byte section gets 3 words (24 bytes).
  auto* out = reinterpret_cast<char*>(words.get());
  uint64_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw MapException(offset, size, name_, SystemError(errno));
    // Zero bytes read before the range is complete means the file is now shorter than the size
    // taken at open.
    if (got == 0) throw MapException(offset, size, name_, PastTheEnd(offset, size, offset + done));
    done += static_cast<uint64_t>(got);
  }
  // The total grows only after the whole section has been read.
  held_ += size;
  return Handle(std::move(words), size, name_);
}

}  // namespace kvist::io
