// Sequential cursors over a reader or over bytes in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::io {

// Keeps a pointer to the reader, so the reader must outlive the cursor. Bounds are checked by the
// reader's Read, which throws before pos_ advances.
template <class Reader>
class ReaderSource {
 public:
  explicit ReaderSource(const Reader& reader, uint64_t pos = 0) : reader_(&reader), pos_(pos) {}

  void Read(void* dst, uint64_t n) {
    reader_->Read(pos_, dst, n);
    pos_ += n;
  }
  uint8_t ReadByte() {
    uint8_t b;
    Read(&b, 1);
    return b;
  }
  uint64_t Pos() const { return pos_; }
  // A position past the end reports zero remaining instead of wrapping.
  uint64_t Remaining() const { return pos_ < reader_->Size() ? reader_->Size() - pos_ : 0; }

 private:
  const Reader* reader_;
  uint64_t pos_;
};

// Bytes in memory; the caller's pointer advances as bytes are taken.
class BufferSource {
 public:
  // Holds a reference to the caller's pointer, so each read moves the caller's variable too. The
  // name is only viewed, not copied.
  BufferSource(const uint8_t*& cur, const uint8_t* end, std::string_view name = {})
      : cur_(cur), end_(end), name_(name) {}

  void Read(void* dst, uint64_t n) {
    // A short record throws CorruptedDataException before any byte is copied or the pointer moves.
    if (n > Remaining()) ThrowCorrupted("record runs past its end", name_);
    std::memcpy(dst, cur_, n);
    cur_ += n;
  }
  uint8_t ReadByte() {
    if (cur_ == end_) ThrowCorrupted("record runs past its end", name_);
    return *cur_++;
  }
  uint64_t Remaining() const { return static_cast<uint64_t>(end_ - cur_); }
  bool AtEnd() const { return cur_ == end_; }
  const uint8_t* Current() const { return cur_; }
  std::string_view Name() const { return name_; }

 private:
  const uint8_t*& cur_;
  const uint8_t* end_;
  std::string_view name_;
};

}  // namespace kvist::io
