#include "offline/storage/io/mapped_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "offline/storage/util/log.hpp"

namespace kvist::io {

namespace {
std::string RangeText(uint64_t offset, uint64_t size) {
  return "Can't map range [offset, size]: " + std::to_string(offset) + ", " + std::to_string(size);
}
}  // namespace

MappedFile::MapException::MapException(uint64_t offset, uint64_t size, std::string_view fileName,
                                       std::string cause)
    : IOException(RangeText(offset, size), fileName, std::move(cause)) {}

MappedFile::Handle::Handle(const uint8_t* data, void* base, uint64_t size, uint64_t length,
                           std::string name)
    : data_(data), base_(base), size_(size), length_(length), name_(std::move(name)) {}

void MappedFile::Handle::Assign(Handle&& other) noexcept {
  if (this == &other) return;
  Unmap();
  data_ = other.data_;
  base_ = other.base_;
  size_ = other.size_;
  length_ = other.length_;
  name_ = std::move(other.name_);
  other.data_ = nullptr;
  other.base_ = nullptr;
  other.size_ = 0;
  other.length_ = 0;
}

void MappedFile::Handle::Unmap() noexcept {
  // An empty section is a handle with data but nothing mapped.
  if (data_ != nullptr && length_ != 0 && ::munmap(base_, length_) != 0) {
    utils::Log(utils::Log::Warning) << "munmap error: " << std::strerror(errno);
  }
  data_ = nullptr;
  base_ = nullptr;
  size_ = 0;
  length_ = 0;
}

MappedFile::MappedFile(int fd, std::string name) : name_(std::move(name)), fd_(fd) {
  if (fd_ == -1) throw IOException("Can't open", name_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw IOException("Can't do stat command", name_, SystemError(errno));
  size_ = static_cast<uint64_t>(st.st_size);
}

MappedFile::Handle MappedFile::Map(uint64_t offset, uint64_t size) const {
  if (offset > size_ || size > size_ - offset)
    throw MapException(offset, size, name_, PastTheEnd(offset, size, size_));
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t delta = offset % page;
  if (size == 0) {
    // mmap refuses an empty length; an empty section still needs a non-null data pointer.
    static const uint64_t kEmpty = 0;
    if (offset % 8 != 0) throw std::runtime_error("`base` address is not aligned properly");
    return Handle(reinterpret_cast<const uint8_t*>(&kEmpty), nullptr, 0, 0, name_);
  }
  void* base =
      ::mmap(nullptr, delta + size, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset - delta));
  if (base == MAP_FAILED) throw MapException(offset, size, name_, SystemError(errno));
  Handle handle(static_cast<const uint8_t*>(base) + delta, base, size, delta + size, name_);
  if (reinterpret_cast<uintptr_t>(handle.Data()) % 8 != 0) {
    handle.Unmap();
    throw std::runtime_error("`base` address is not aligned properly");
  }
  return handle;
}

}  // namespace kvist::io
