// Geo index of the interval kind: level z-order keys of the covering cells
// looked up in the section's interval index.
#pragma once

#include <algorithm>

#include "lumora/offline/storage/geo/covering.hpp"
#include "lumora/offline/storage/geo/interval_index.hpp"
#include "lumora/offline/storage/geo/unique_filter_callback.hpp"
#include "lumora/offline/storage/io/cached_file_reader.hpp"

namespace kvist {

class IntervalGeoIndexCommonT {
 public:
  // m_reader is declared before m_index, so it is built first; the index reads its header from it
  // in its own constructor.
  IntervalGeoIndexCommonT(io::SubReader<io::FileReader> section, const Rect& box)
      : m_reader(section), m_index(&m_reader) {
    m_converter.Init(box);
  }
  // The index points at the reader beside it.
  IntervalGeoIndexCommonT(const IntervalGeoIndexCommonT&) = delete;
  IntervalGeoIndexCommonT& operator=(const IntervalGeoIndexCommonT&) = delete;

  template <class Fn>
  void ForEachInRect(const Rect& rect, Fn&& fn) const {
    covering::Intervals raw, merged;
    // The covering gets a cell budget of 32. Each cell gives its subtree interval plus one key per
    // ancestor, and merging stops shared keys from being walked twice.
    covering::CoverRectAndAppendLowerLevels(rect, m_converter, 32, raw);
    covering::impl::SortAndMergeIntervals(raw, merged);
    util::UniqueFilterCallback<uint32_t, std::remove_reference_t<Fn>> filter(fn);
    if (m_index.Levels() == 0) return;
    // Keys at or past 2^KeyBits cannot be in the index, so intervals are clipped to that limit,
    // and an interval left empty is skipped.
    const uint64_t limit = uint64_t{1} << m_index.KeyBits();
    for (const auto& [b, e] : merged) {
      if (b >= e) continue;
      const uint64_t begin = std::min<uint64_t>(static_cast<uint64_t>(b), limit);
      const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(e), limit);
      if (begin >= end) continue;
      // ForEach takes an inclusive end, hence end - 1. The section size caps the bytes one walk
      // may read.
      m_index.ForEach(filter, begin, end - 1, m_reader.Size());
    }
  }

 private:
  covering::CellIdConverter_2x1 m_converter;
  io::CachedFileReader m_reader;
  IntervalIndex<io::CachedFileReader> m_index;
};

}  // namespace kvist
