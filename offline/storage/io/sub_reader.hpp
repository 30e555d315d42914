// A window on one section of a reader; reads outside the window are refused.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::io {

template <class Reader>
class SubReader {
 public:
  SubReader(Reader* reader, uint64_t start, uint64_t size)
      : reader_(reader), start_(start), size_(size) {}

  void Read(uint64_t pos, void* dst, uint64_t n) const {
    if (pos > size_ || n > size_ - pos)
      throw IOException("FileReader::Read() error", GetName(), PastTheEnd(pos, n, size_));
    reader_->Read(start_ + pos, dst, n);
  }
  uint64_t Size() const { return size_; }
  const std::string& GetName() const { return reader_->GetName(); }

 private:
  Reader* reader_;
  uint64_t start_;
  uint64_t size_;
};

}  // namespace kvist::io
