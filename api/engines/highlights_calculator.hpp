// Which parts of a result's name match the typed query, for highlighting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LumoraSearch {

struct HighlightRange {
  int64_t location = 0;
  int64_t length = 0;
  bool operator==(const HighlightRange&) const = default;
};

struct HighlightsCalculator {
  // Positions count code points of the name.
  static std::vector<HighlightRange> calculate(const std::string& query, const std::string& name);
  // Start and end offsets in pairs; an odd last offset is ignored.
  static std::vector<HighlightRange> rangesFromOffsets(const std::vector<uint32_t>& offsets);
};

}  // namespace LumoraSearch
