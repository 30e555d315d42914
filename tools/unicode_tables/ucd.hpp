// The parts of the Unicode Character Database files that the text tables are
// built from: decompositions, general categories, ages and case foldings.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace unicode_tables {

using CodePoints = std::vector<char32_t>;

struct CaseFolding {
  std::map<char32_t, char32_t> simple;  // status C
  std::map<char32_t, CodePoints> full;  // status F
};

struct Ucd {
  std::map<char32_t, CodePoints> decompositions;  // canonical and compatibility
  std::map<char32_t, std::string> categories;     // explicitly listed code points only
  std::map<char32_t, std::pair<int, int>> ages;   // (major, minor) of assignment
  CaseFolding caseFolding;

  bool isMark(char32_t c) const;
  bool assignedBy(char32_t c, std::pair<int, int> version) const;
};

// Reads UnicodeData.txt, DerivedAge.txt and CaseFolding.txt from `dir`;
// throws std::runtime_error on a missing file or a malformed line.
Ucd readUcd(const std::filesystem::path& dir);

}  // namespace unicode_tables
