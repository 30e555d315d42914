/*
 * Converts the core's flat list of highlight offsets for a name into start-and-length ranges.
 */
#include "lumora/api/engines/highlights_calculator.hpp"

#include "lumora/core/engine/search_engine.hpp"

namespace LumoraSearch {

std::vector<HighlightRange> HighlightsCalculator::calculate(const std::string& query,
                                                            const std::string& name) {
  // The core takes the name first.
  return rangesFromOffsets(lumora::search::SearchEngine::getHighlights(name, query));
}

std::vector<HighlightRange> HighlightsCalculator::rangesFromOffsets(
    const std::vector<uint32_t>& offsets) {
  std::vector<HighlightRange> ranges;
  for (size_t i = 0; i + 1 < offsets.size(); i += 2) {
    // Offsets {2, 5, 9, 12} give ranges {2, 3} and {9, 3}. Widening to int64 first makes an end
    // below its start a negative length rather than an unsigned wrap.
    ranges.push_back({offsets[i], static_cast<int64_t>(offsets[i + 1]) - offsets[i]});
  }
  return ranges;
}

}  // namespace LumoraSearch
