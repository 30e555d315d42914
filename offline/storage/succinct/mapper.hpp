// Where the words of a mapped succinct structure come from, and the visitor
// that lays a structure's fields over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lumora/offline/storage/io/exception.hpp"

namespace succinct::mapper {

// Bytes in memory that stay mapped while the structure lives.
class MemoryBytes {
 public:
  MemoryBytes() = default;
  MemoryBytes(const uint8_t* data, uint64_t size, std::string_view name)
      : data_(data), size_(size), name_(name) {}
  template <class Mapped>
  explicit MemoryBytes(const Mapped& mapped)
      : MemoryBytes(mapped.Data(), mapped.Size(), mapped.GetName()) {}

  template <class T>
  T load(uint64_t pos) const {
    T value;
    std::memcpy(&value, data_ + pos, sizeof value);
    return value;
  }
  uint64_t size() const { return size_; }
  std::string_view name() const { return name_; }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  std::string_view name_;
};

// A window of a reader (through its page cache), positions from the window's start.
template <class Reader>
class ReaderBytes {
 public:
  ReaderBytes() = default;
  ReaderBytes(const Reader& reader, uint64_t start, uint64_t size)
      : reader_(&reader), start_(start), size_(size) {}
  explicit ReaderBytes(const Reader& reader) : ReaderBytes(reader, 0, reader.Size()) {}

  template <class T>
  T load(uint64_t pos) const {
    T value;
    reader_->Read(start_ + pos, &value, sizeof value);
    return value;
  }
  uint64_t size() const { return size_; }
  std::string_view name() const { return reader_->GetName(); }

 private:
  const Reader* reader_ = nullptr;
  uint64_t start_ = 0;
  uint64_t size_ = 0;
};

// A vector field: its element count and where its elements lie.
template <class T, class Bytes>
class dd_vector {
 public:
  dd_vector() = default;
  dd_vector(const Bytes& bytes, uint64_t pos, uint64_t count)
      : bytes_(bytes), pos_(pos), count_(count) {}

  // The index is below size(): the structures check it where it comes from data.
  T operator[](uint64_t i) const { return bytes_.template load<T>(pos_ + i * sizeof(T)); }
  uint64_t size() const { return count_; }
  std::string_view name() const { return bytes_.name(); }

 private:
  Bytes bytes_;
  uint64_t pos_ = 0;
  uint64_t count_ = 0;
};

template <class T>
using mappable_vector = dd_vector<T, MemoryBytes>;

// Reads fields in layout order: each field then a move to the next multiple of 4.
template <class Bytes>
class map_visitor {
 public:
  explicit map_visitor(const Bytes& bytes, uint64_t pos = 0) : bytes_(bytes), pos_(pos) {}

  template <class T>
  T scalar() {
    Need(sizeof(T));
    const T value = bytes_.template load<T>(pos_);
    Advance(sizeof(T));
    return value;
  }

  template <class T>
  dd_vector<T, Bytes> vector() {
    const uint64_t count = scalar<uint64_t>();
    if (count > (bytes_.size() - pos_) / sizeof(T)) Corrupted();
    dd_vector<T, Bytes> v(bytes_, pos_, count);
    Advance(count * sizeof(T));
    return v;
  }

  uint64_t position() const { return pos_; }
  std::string_view name() const { return bytes_.name(); }

 private:
  void Need(uint64_t n) const {
    if (n > bytes_.size() - pos_) Corrupted();
  }
  void Advance(uint64_t n) {
    pos_ += n;
    pos_ = (pos_ + 3) & ~uint64_t{3};
    if (pos_ > bytes_.size()) pos_ = bytes_.size();
  }
  [[noreturn]] void Corrupted() const {
    kvist::ThrowCorrupted("succinct structure runs past its section", bytes_.name());
  }

  Bytes bytes_;
  uint64_t pos_;
};

}  // namespace succinct::mapper
