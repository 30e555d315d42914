// The case-folding page tables and the one-to-many folds.
#pragma once

#include <ostream>

#include "ucd.hpp"

namespace unicode_tables {

// Writes the C++ definitions of strings::small00.. and the full folds.
void writeCaseFoldingSource(const CaseFolding& folding, std::ostream& out);

}  // namespace unicode_tables
