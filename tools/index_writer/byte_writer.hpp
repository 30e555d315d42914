// Little-endian byte output for building index sections in tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) { Fixed(v, 2); }
  void U32(uint32_t v) { Fixed(v, 4); }
  void U64(uint64_t v) { Fixed(v, 8); }
  void F64(double v);
  // 7 bits a byte, least significant group first.
  void VarUint(uint64_t v);
  // A varint byte length, then the bytes.
  void String(std::string_view s);
  void Append(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Raw(std::string_view s);
  void PadTo(size_t multiple);

  size_t Size() const { return bytes_.size(); }
  const Bytes& Data() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  void Fixed(uint64_t v, int width);
  Bytes bytes_;
};

uint32_t ZigZag32(int32_t v);

// Sets the low `width` bits of `value` in `area` from bit `first` on, least
// significant bit first, as packed arrays of fixed-width values store them.
void PutBits(Bytes& area, uint64_t first, uint64_t value, int width);
// The values, `width` bits each, packed in as few bytes as hold them.
Bytes PackBits(const std::vector<uint32_t>& values, int width);

}  // namespace testsupport
