#include "offline/engine/context/id_set.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace idset::impl {

namespace {

// Below this a comparison sort beats the passes over the counts.
constexpr size_t kRadixFrom = 2048;
constexpr int kDigitBits = 11;
constexpr int kDigits = 3;  // 33 bits cover a 32-bit value
constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;
constexpr uint8_t kAbsent = 0xFF;

// Stable passes from the lowest digit up; a digit that every value shares
// moves nothing and is skipped.
void RadixSort(std::vector<IdValue>& values) {
  std::array<std::array<size_t, size_t{1} << kDigitBits>, kDigits> counts{};
  for (const IdValue v : values)
    for (int d = 0; d < kDigits; ++d)
      ++counts[d][(v >> (d * kDigitBits)) & kDigitMask];
  std::vector<IdValue> scratch(values.size());
  for (int d = 0; d < kDigits; ++d) {
    auto& count = counts[d];
    if (count[(values[0] >> (d * kDigitBits)) & kDigitMask] == values.size()) continue;
    size_t start = 0;
    for (size_t& c : count)
      start += std::exchange(c, start);
    for (const IdValue v : values)
      scratch[count[(v >> (d * kDigitBits)) & kDigitMask]++] = v;
    values.swap(scratch);
  }
}

// When the values cover a fair part of their id range: the fewest errors of
// each id in a byte per id, read back in id order, eight ids at a time where
// none is present.
void DenseSortUnique(std::vector<IdValue>& values, uint32_t maxId) {
  std::vector<uint8_t> fewest((size_t{maxId} + 8) & ~size_t{7}, kAbsent);
  for (const IdValue v : values)
    fewest[IdOf(v)] = std::min<uint8_t>(fewest[IdOf(v)], static_cast<uint8_t>(ErrorsOf(v)));
  values.clear();
  for (size_t word = 0; word < fewest.size(); word += 8) {
    uint64_t eight;
    std::memcpy(&eight, fewest.data() + word, 8);
    if (eight == ~uint64_t{0}) continue;
    for (size_t id = word; id < word + 8; ++id)
      if (fewest[id] != kAbsent)
        values.push_back(MakeIdValue(static_cast<uint32_t>(id), fewest[id]));
  }
}

}  // namespace

void SortUnique(std::vector<IdValue>& values) {
  if (!std::is_sorted(values.begin(), values.end())) {
    if (values.size() < kRadixFrom) {
      std::sort(values.begin(), values.end());
    } else {
      const uint32_t maxId = IdOf(*std::max_element(values.begin(), values.end()));
      if (values.size() >= maxId / 64) {
        DenseSortUnique(values, maxId);
        return;
      }
      RadixSort(values);
    }
  }
  values.erase(std::unique(values.begin(), values.end(),
                           [](IdValue a, IdValue b) { return IdOf(a) == IdOf(b); }),
               values.end());
}

}  // namespace idset::impl
