// Variable-length unsigned integers: 7 bits a byte, least significant group first.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::vint {

// At most five bytes; the fifth is taken whole as bits 28 to 31.
template <class Source>
uint32_t ReadVarUint32(Source& src) {
  uint32_t value = 0;
  for (int shift = 0; shift < 28; shift += 7) {
    const uint8_t b = src.ReadByte();
    value |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return value;
  }
  return value | static_cast<uint32_t>(src.ReadByte()) << 28;
}

// At most ten bytes; a longer run cannot be a 64-bit value and means damage.
template <class Source>
uint64_t ReadVarUint64(Source& src) {
  uint64_t value = 0;
  for (int shift = 0; shift < 70; shift += 7) {
    const uint8_t b = src.ReadByte();
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return value;
  }
  ThrowCorrupted("varint longer than ten bytes");
}

namespace impl {

// The pointer only selects the result type: 32 or 64 bits.
template <class Source, class T>
T ReadVarUint(Source& src, T* /*type*/) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (sizeof(T) == 4) {
    return ReadVarUint32(src);
  } else {
    return ReadVarUint64(src);
  }
}

}  // namespace impl

inline int32_t ZigZagDecode32(uint32_t u) {
  return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
}

}  // namespace kvist::vint

namespace kvist::io::util {

// A varuint32 length, then that many bytes.
template <class Source>
void Read(Source& src, std::string& out) {
  const uint32_t length = vint::ReadVarUint32(src);
  if (length > src.Remaining()) ThrowCorrupted("string runs past its section");
  std::string text(length, '\0');
  src.Read(text.data(), length);
  out = std::move(text);
}

}  // namespace kvist::io::util
