// The join of several normalized id-value lists within one range of ids: a
// grid cell's ids, for a search that joins its lists cell by cell, nearest
// cells first, and stops once nothing farther can be kept.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "lumora/offline/engine/context/id_set.hpp"

namespace idset {

class RangeJoin {
 public:
  explicit RangeJoin(std::vector<std::span<const IdValue>> lists) : m_lists(std::move(lists)) {
    m_parts.resize(m_lists.size());
    m_at.resize(m_lists.size());
    m_order.resize(m_lists.size());
    std::iota(m_order.begin(), m_order.end(), size_t{0});
  }

  // The binary-search steps of finding a range in every list.
  size_t SearchSteps() const {
    size_t steps = 0;
    for (const auto list : m_lists)
      steps += SearchSteps(list);
    return steps;
  }

  // Calls out(value) for each id in [first, end) that every list holds, in
  // id order, its error counts added and capped as joining the lists two at
  // a time caps them. Returns the binary-search steps and values it read.
  template <class Out>
  size_t operator()(uint32_t first, uint32_t end, Out&& out) {
    size_t work = 0;
    size_t shortest = 0;
    for (size_t at = 0; at < m_order.size(); ++at) {
      const size_t k = m_order[at];
      const auto list = m_lists[k];
      const auto from = std::lower_bound(list.begin(), list.end(), first, IdBelow());
      const auto to = std::lower_bound(from, list.end(), end, IdBelow());
      work += SearchSteps(list);
      if (from == to) {
        // Neighbouring cells tend to miss the same list (a postcode's area
        // against streets everywhere): it is searched first next time.
        std::rotate(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(at),
                    m_order.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        return work;
      }
      m_parts[k] = {from, to};
      m_at[k] = 0;
      if (at == 0 || m_parts[k].size() < m_parts[shortest].size()) shortest = k;
    }
    for (const IdValue v : m_parts[shortest]) {
      uint32_t errors = 0;
      bool shared = true;
      for (size_t k = 0; k < m_parts.size() && shared; ++k) {
        const auto part = m_parts[k];
        m_at[k] = Gallop(part, m_at[k], IdOf(v), IdBelow());
        if (m_at[k] == part.size()) return work + m_parts[shortest].size();
        shared = IdOf(part[m_at[k]]) == IdOf(v);
        errors += ErrorsOf(part[m_at[k]]);
      }
      if (shared) out(MakeIdValue(IdOf(v), errors));
    }
    return work + m_parts[shortest].size();
  }

 private:
  // Two binary searches, for the range's first and end.
  static size_t SearchSteps(std::span<const IdValue> list) {
    return 2 * std::bit_width(list.size());
  }

  std::vector<std::span<const IdValue>> m_lists;
  std::vector<std::span<const IdValue>> m_parts;
  std::vector<size_t> m_at;
  // The lists in the order they are searched.
  std::vector<size_t> m_order;
};

}  // namespace idset
