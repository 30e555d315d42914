// Highlight ranges: the words of a result name that the typed query matched,
// by search key and edit distance, the last query token acting as a prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace strings {

// Pairs (start, end) of code-point offsets into `name`, one per highlighted
// word, in name order; `k` is the largest edit distance accepted. Malformed
// UTF-8 raises std::range_error "wstring_convert: from_bytes error".
std::vector<std::uint32_t> getHighlights(const std::string& query, const std::string& name,
                                         std::uint32_t k);

}  // namespace strings
