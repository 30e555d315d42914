// Sorting in time linear in the number of values, for the large lists a
// keystroke gathers: stable passes over one byte of the key each, from the
// lowest byte up, skipping the bytes that every value shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvist::util {

// Orders the values as a stable sort by the key whose byte i (0 the lowest)
// byteOf(value, i) gives, i below kKeyBytes.
template <int kKeyBytes, class T, class ByteOf>
void RadixSortBy(std::vector<T>& values, ByteOf byteOf) {
  if (values.empty()) return;
  std::array<std::array<size_t, 256>, kKeyBytes> counts{};
  for (const T& v : values)
    for (int i = 0; i < kKeyBytes; ++i)
      ++counts[i][byteOf(v, i)];
  std::vector<T> scratch(values.size());
  for (int i = 0; i < kKeyBytes; ++i) {
    auto& count = counts[i];
    if (count[byteOf(values[0], i)] == values.size()) continue;
    size_t start = 0;
    for (size_t& c : count)
      start += std::exchange(c, start);
    for (const T& v : values)
      scratch[count[byteOf(v, i)]++] = v;
    values.swap(scratch);
  }
}

}  // namespace kvist::util
