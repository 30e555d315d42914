// The mapping of the compatibility decomposition without diacritics, and the
// shared code-point pool that holds its replacements.
#pragma once

#include <map>
#include <ostream>

#include "ucd.hpp"

namespace unicode_tables {

// Code point (U+00A0..U+1FFFF) to its non-empty replacement.
using DecompositionMap = std::map<char32_t, CodePoints>;

DecompositionMap buildDecompositions(const Ucd& ucd);

// Writes the C++ definitions of strings::normSymbols and the run tables.
void writeDecompositionSource(const DecompositionMap& map, std::ostream& out);

}  // namespace unicode_tables
