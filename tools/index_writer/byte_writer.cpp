/*
 * Implements the little-endian writer and the bit-packing helpers. Fixed-width integers are
 * written low byte first, doubles by their bit pattern, and varints in 7-bit groups. Bits are ORed
 * into a zero-filled area.
 */
#include "tools/index_writer/byte_writer.hpp"

#include <cstring>

namespace testsupport {

void ByteWriter::Fixed(uint64_t v, int width) {
  for (int i = 0; i < width; ++i)
    bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBits(Bytes& area, uint64_t first, uint64_t value, int width) {
  for (int b = 0; b < width; ++b) {
    const uint64_t bit = first + b;
    // Only sets bits, so the target bits must start at zero and the area must be large enough.
    if (value >> b & 1) area[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}

Bytes PackBits(const std::vector<uint32_t>& values, int width) {
  Bytes area((values.size() * width + 7) / 8, 0);
  for (size_t i = 0; i < values.size(); ++i)
    PutBits(area, i * width, values[i], width);
  return area;
}

void ByteWriter::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U64(bits);
}

void ByteWriter::VarUint(uint64_t v) {
  // For example, 300 is written as 0xAC then 0x02.
  while (v >= 0x80) {
    bytes_.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::Raw(std::string_view s) {
  for (char c : s)
    bytes_.push_back(static_cast<uint8_t>(c));
}

void ByteWriter::String(std::string_view s) {
  VarUint(s.size());
  Raw(s);
}

void ByteWriter::PadTo(size_t multiple) {
  while (bytes_.size() % multiple != 0)
    bytes_.push_back(0);
}

uint32_t ZigZag32(int32_t v) {
  // Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small magnitudes get small codes.
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

}  // namespace testsupport
