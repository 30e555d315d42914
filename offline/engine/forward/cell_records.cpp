/*
 * Sizes a cell walk against meeting the whole lists: the bounding list, the total steps and a
 * floor on typos.
 */
#include "lumora/offline/engine/forward/cell_records.hpp"

#include <algorithm>

namespace search {

std::span<const idset::IdValue> CellRecords::Bound() const {
  return *std::min_element(m_joined.begin(), m_joined.end(),
                           [](const auto& a, const auto& b) { return a.size() < b.size(); });
}

size_t CellRecords::WholeSteps() const {
  size_t steps = m_places.size();
  for (const auto list : m_joined)
    steps += list.size();
  return steps;
}

uint32_t CellRecords::FewestTypos() const {
  // An empty place list adds no typos, because FewestTypos of an empty list gives the cap. For
  // example, lists whose fewest typos are 1 and 2 give 3, capped at kMaxErrors.
  uint32_t typos = m_places.empty() ? 0 : search::FewestTypos(m_places);
  for (const auto list : m_joined)
    typos += search::FewestTypos(list);
  return std::min(typos, idset::kMaxErrors);
}

uint32_t FewestTypos(std::span<const idset::IdValue> values) {
  uint32_t typos = idset::kMaxErrors;
  for (size_t n = 0; n < values.size() && typos > 0; ++n)
    typos = std::min(typos, idset::ErrorsOf(values[n]));
  return typos;
}

}  // namespace search
