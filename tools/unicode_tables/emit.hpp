// Small helpers that write generated C++ initialiser lists.
#pragma once

#include <cstddef>
#include <ios>
#include <ostream>

namespace unicode_tables {

inline void writeHex(std::ostream& out, char32_t value) {
  out << "0x" << std::hex << static_cast<unsigned long>(value) << std::dec;
}

// Writes the items separated by commas, a line break every 16 items.
template <typename Items, typename WriteItem>
void writeList(std::ostream& out, const Items& items, WriteItem writeItem) {
  std::size_t i = 0;
  for (const auto& item : items) {
    if (i != 0) out << ',';
    if (i % 16 == 0) out << '\n';
    writeItem(out, item);
    ++i;
  }
  out << '\n';
}

}  // namespace unicode_tables
