// Positioned reads of a whole index file opened from a caller's descriptor.
#pragma once

#include <cstdint>
#include <string>

namespace kvist::io {

class FileReader {
 public:
  // Duplicates the descriptor; the caller may close its own afterwards.
  FileReader(int fd, std::string name);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads exactly n bytes at the absolute offset; returns n.
  uint64_t Read(uint64_t offset, void* dst, uint64_t n) const;
  uint64_t Size() const { return size_; }
  const std::string& GetName() const { return name_; }
  int Descriptor() const { return fd_; }

 private:
  uint64_t size_ = 0;
  std::string name_;
  int fd_ = -1;
};

}  // namespace kvist::io
