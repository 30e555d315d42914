// Disjoint half-open ranges of positions, each position carrying the smallest
// value of all ranges added over it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kvist::util {

template <class Pos = uint32_t, class Value = uint16_t>
class RangesHolder {
 public:
  struct Range {
    Pos begin;
    Pos end;
    Value value;
    bool operator==(const Range&) const = default;
  };

  // Neighbouring ranges with equal values are not merged.
  void Add(Pos b, Pos e, Value v) {
    // An empty or reversed range adds nothing.
    if (!(b < e)) return;
    Pos s = b;
    size_t i = 0;
    // s is the start of the part of [b, e) still to place: ranges ending at or before s are
    // skipped, a gap before the next range gets a new range of value v, and an overlapped range is
    // split at s so only the overlap takes the smaller value. Example: {[0,10) 5} plus Add(4, 12,
    // 3) gives [0,4) 5, [4,10) 3, [10,12) 3.
    for (;;) {
      if (i == m_ranges.size() || !(m_ranges[i].begin < e)) {
        m_ranges.insert(m_ranges.begin() + i, Range{s, e, v});
        return;
      }
      if (!(s < m_ranges[i].end)) {
        ++i;
        continue;
      }
      if (s < m_ranges[i].begin) {
        m_ranges.insert(m_ranges.begin() + i, Range{s, m_ranges[i].begin, v});
        ++i;
      } else if (m_ranges[i].begin < s) {
        m_ranges.insert(m_ranges.begin() + i, Range{m_ranges[i].begin, s, m_ranges[i].value});
        ++i;
        m_ranges[i].begin = s;
      }
      const Value m = std::min(m_ranges[i].value, v);
      // The new range ends inside this one: the overlap is inserted with the smaller value and the
      // rest keeps its own.
      if (e < m_ranges[i].end) {
        m_ranges.insert(m_ranges.begin() + i, Range{m_ranges[i].begin, e, m});
        m_ranges[i + 1].begin = e;
        return;
      }
      m_ranges[i].value = m;
      if (m_ranges[i].end == e) return;
      s = m_ranges[i].end;
      ++i;
    }
  }

  const std::vector<Range>& Ranges() const { return m_ranges; }
  auto begin() const { return m_ranges.begin(); }
  auto end() const { return m_ranges.end(); }

 private:
  std::vector<Range> m_ranges;
};

}  // namespace kvist::util
