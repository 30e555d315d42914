#include "lumora/offline/engine/forward/place_containment.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace search {

namespace {

using idset::ErrorsOf;
using idset::IdOf;

// The error count of each place of a set, by place id: a byte per place of
// the tile where the walks look up more places than the tile has (filling
// the table then costs less than they do), else a binary search of the set.
class ErrorsByPlace {
 public:
  ErrorsByPlace(const idset::VectorWithErrors& set, uint32_t placesCount, size_t lookups)
      : m_set(set.values) {
    if (lookups < placesCount) return;
    m_table.assign(placesCount, kAbsent);
    for (const idset::IdValue v : m_set) {
      if (IdOf(v) < placesCount)
        m_table[IdOf(v)] = std::min(m_table[IdOf(v)], static_cast<uint8_t>(ErrorsOf(v)));
    }
  }

  std::optional<uint32_t> operator()(uint32_t place) const {
    if (!m_table.empty()) {
      if (place >= m_table.size() || m_table[place] == kAbsent) return std::nullopt;
      return m_table[place];
    }
    const auto it = std::lower_bound(m_set.begin(), m_set.end(), place, idset::IdBelow());
    if (it == m_set.end() || IdOf(*it) != place) return std::nullopt;
    return ErrorsOf(*it);
  }

 private:
  static constexpr uint8_t kAbsent = 0xFF;
  const std::vector<idset::IdValue>& m_set;  // one value per place, by id
  std::vector<uint8_t> m_table;
};

}  // namespace

void AppendContainedPlaces(const idset::VectorWithErrors& children,
                           const idset::VectorWithErrors& ancestors,
                           const AdmBoundariesContext& places, idset::VectorWithErrors& out) {
  if (ancestors.values.empty()) return;
  const ErrorsByPlace errorsOf(ancestors, places.PlacesCount(), children.size() * kMaxPlaceDepth);
  for (const idset::IdValue c : children.values) {
    kvist::util::buffer_vector<uint32_t, kMaxPlaceDepth> seen;
    std::optional<uint32_t> fewest;  // of the ancestors the set holds
    for (uint32_t p = places.GetParentPlace(IdOf(c)); p != kNoId && seen.size() < kMaxPlaceDepth;
         p = places.GetParentPlace(p)) {
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) break;
      seen.push_back(p);
      if (const auto errors = errorsOf(p)) fewest = std::min(fewest.value_or(*errors), *errors);
    }
    if (fewest) {
      idset::impl::Vectored<idset::IdValue>{out}(
          idset::MakeIdValue(IdOf(c), ErrorsOf(c) + *fewest + 1));
    }
  }
}

}  // namespace search
