#include "lumora/offline/engine/context/id_set.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lumora/offline/storage/util/radix_sort.hpp"

namespace idset::impl {

namespace {

// Below this a comparison sort beats the passes over the counts.
constexpr size_t kRadixFrom = 2048;
constexpr uint8_t kAbsent = 0xFF;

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
      kvist::util::RadixSortBy<4>(
          values, [](IdValue v, int i) { return static_cast<uint8_t>(v >> (8 * i)); });
    }
  }
  values.erase(std::unique(values.begin(), values.end(),
                           [](IdValue a, IdValue b) { return IdOf(a) == IdOf(b); }),
               values.end());
}

}  // namespace idset::impl
