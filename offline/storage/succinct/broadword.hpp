// Bit tricks on 64-bit words shared by the succinct structures.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace succinct::broadword {

inline constexpr uint64_t kOnesStep8 = 0x0101010101010101ULL;
inline constexpr uint64_t kMsbsStep8 = 0x8080808080808080ULL;

// Position of the k-th set bit (0-based) within each byte value.
inline constexpr std::array<uint8_t, 256 * 8> kSelectInByte = [] {
  std::array<uint8_t, 256 * 8> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned k = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (byte >> bit & 1) table[k++ * 256 + byte] = static_cast<uint8_t>(bit);
    }
  }
  return table;
}();

// Position of the set bit of rank k in x; k must be below popcount(x).
inline uint64_t select_in_word(uint64_t x, uint64_t k) {
  uint64_t counts = x - ((x >> 1) & 0x5555555555555555ULL);
  counts = (counts & 0x3333333333333333ULL) + ((counts >> 2) & 0x3333333333333333ULL);
  counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  // Byte i holds the number of ones in bytes 0 to i.
  const uint64_t prefix = counts * kOnesStep8;
  // Bytes whose prefix is at most k: the target byte comes after all of them.
  const uint64_t notAbove = ((k * kOnesStep8 | kMsbsStep8) - prefix) & kMsbsStep8;
  const uint64_t byte = static_cast<uint64_t>(std::popcount(notAbove));
  const uint64_t shift = byte * 8;
  const uint64_t before = shift == 0 ? 0 : (prefix >> (shift - 8)) & 0xFF;
  return shift + kSelectInByte[(k - before) * 256 + ((x >> shift) & 0xFF)];
}

}  // namespace succinct::broadword
