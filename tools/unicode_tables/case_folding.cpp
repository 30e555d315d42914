/*
 * Generates the C++ source for case folding: a 256-entry table of 16-bit fold targets for each
 * page in kTablePages, then the list of one-to-many folds. An entry holds the simple fold target,
 * the code point itself when it stays unfolded, or 0 when it has a full fold, which then appears
 * in kFullFolds. Whenever a value does not fit this layout, the generator throws instead of
 * writing a table.
 */
#include "case_folding.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "emit.hpp"

namespace unicode_tables {
namespace {

// The pages folded through tables; the ligature page U+FB00 and the Deseret
// capitals are rules of the folding code, and every other page stays as it is.
constexpr char32_t kTablePages[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E,
                                    0x1F, 0x21, 0x24, 0x2C, 0xA6, 0xA7, 0xFF};

// Letters of the covered pages that stay unfolded although Unicode folds them.
const std::set<char32_t> kUnfolded = {
    0x0528, 0x10C7, 0x10CD, 0x2C2F, 0xA796, 0xA798, 0xA79A, 0xA79C, 0xA79E, 0xA7AB,
    0xA7AC, 0xA7AD, 0xA7AE, 0xA7B0, 0xA7B1, 0xA7B2, 0xA7B3, 0xA7B4, 0xA7B6, 0xA7B8,
    0xA7BA, 0xA7BC, 0xA7BE, 0xA7C0, 0xA7C2, 0xA7C4, 0xA7C5, 0xA7C6, 0xA7C7, 0xA7C9,
    0xA7CB, 0xA7CC, 0xA7D0, 0xA7D6, 0xA7D8, 0xA7DA, 0xA7DC, 0xA7F5,
};

// The only pages where one-to-many folds may occur. A full fold on any other page makes the
// generator throw.
constexpr char32_t kFullFoldPages[] = {0x00, 0x01, 0x03, 0x05, 0x1E, 0x1F, 0xFB};

std::uint16_t entryOf(const CaseFolding& folding, char32_t c) {
  // kUnfolded is checked first, so it overrides both simple and full folds.
  if (kUnfolded.contains(c)) return static_cast<std::uint16_t>(c);
  // Entry 0 marks a full fold. U+0000 also gets 0, because it maps to itself.
  if (folding.full.contains(c)) return 0;
  const auto simple = folding.simple.find(c);
  const char32_t target = simple == folding.simple.end() ? c : simple->second;
  if (target > 0xFFFF) throw std::runtime_error("fold target outside 16 bits");
  // Code points without a simple fold map to themselves.
  return static_cast<std::uint16_t>(target);
}

std::string pageName(char32_t page) {
  std::ostringstream name;
  // Page 0x1E gives "small1e". Writing the page as two separate nibbles keeps page 0x05 as
  // "small05" rather than "small5".
  name << "small" << std::hex << (page >> 4) << (page & 0xF);
  return name.str();
}

}  // namespace

void writeCaseFoldingSource(const CaseFolding& folding, std::ostream& out) {
  out << "#include \"lumora/text/case_folding.hpp\"\n\nnamespace strings {\n\n";
  for (char32_t page : kTablePages) {
    std::vector<std::uint16_t> entries;
    for (char32_t low = 0; low < 256; ++low)
      entries.push_back(entryOf(folding, (page << 8) | low));
    out << "const std::uint16_t " << pageName(page) << "[256] = {";
    writeList(out, entries, [](std::ostream& o, std::uint16_t e) { writeHex(o, e); });
    out << "};\n\n";
  }

  out << "namespace detail {\n\nconst FullFold kFullFolds[] = {";
  writeList(out, folding.full, [](std::ostream& o, const auto& fold) {
    const auto& [from, to] = fold;
    // Each full fold must come from one of kFullFoldPages.
    const char32_t page = from >> 8;
    if (std::find(std::begin(kFullFoldPages), std::end(kFullFoldPages), page) ==
        std::end(kFullFoldPages)) {
      throw std::runtime_error("one-to-many fold outside the folded pages");
    }
    // A full fold must expand to two or three code points.
    if (to.size() < 2 || to.size() > 3) throw std::runtime_error("unexpected fold length");
    o << '{';
    writeHex(o, from);
    o << ',' << to.size() << ",{";
    writeList(o, to, [](std::ostream& oo, char32_t c) { writeHex(oo, c); });
    o << "}}";
  });
  out << "};\nconst std::size_t kFullFoldCount = " << folding.full.size() << ";\n\n";
  out << "}  // namespace detail\n}  // namespace strings\n";
}

}  // namespace unicode_tables
