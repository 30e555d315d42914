#include "tools/index_writer/byte_writer.hpp"

#include <cstring>

namespace testsupport {

void ByteWriter::Fixed(uint64_t v, int width) {
  for (int i = 0; i < width; ++i)
    bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U64(bits);
}

void ByteWriter::VarUint(uint64_t v) {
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
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

}  // namespace testsupport
