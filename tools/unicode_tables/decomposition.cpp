/*
 * Builds a map from code points in U+00A0..U+1FFFF to their full decomposition, with marks and
 * most ideographs removed, and writes it as generated C++. All replacements share one pool of code
 * points, longest first, so a shorter replacement found inside a longer one is stored only once.
 * Code points are grouped by page: a 512-entry page-to-block table picks a row of 256 {start,
 * length} runs into the pool, and block 0 is the row for unmapped pages.
 */
#include "decomposition.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "emit.hpp"

namespace unicode_tables {
namespace {

// The decompositions are those of Unicode 6.0.0; mappings of assigned code
// points never change, so later data restricted by age gives the same ones.
constexpr std::pair<int, int> kDecompositionVersion{6, 0};
constexpr char32_t kFirstMapped = 0x00A0;
constexpr char32_t kLastMapped = 0x1FFFF;

// Hangul syllables are skipped when the map is built.
bool isHangulSyllable(char32_t c) {
  return c >= 0xAC00 && c <= 0xD7A3;
}

// Ideographs of these ranges are removed from replacements, except U+4E00.
bool isDeletedIdeograph(char32_t c) {
  const bool ideograph = (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
                         (c >= 0x20000 && c <= 0x2FFFF);
  return ideograph && c != 0x4E00;
}

// Expands recursively until a code point has no decomposition of its own, and that code point is
// kept.
void appendFullDecomposition(const Ucd& ucd, char32_t c, CodePoints& out) {
  const auto it = ucd.decompositions.find(c);
  if (it == ucd.decompositions.end()) {
    out.push_back(c);
    return;
  }
  for (char32_t part : it->second)
    appendFullDecomposition(ucd, part, out);
}

// Replacements that other replacements contain are addressed inside them, so
// the longest go into the pool first.
std::vector<char32_t> buildPool(const DecompositionMap& map) {
  std::set<CodePoints> unique;
  for (const auto& [c, replacement] : map)
    unique.insert(replacement);
  std::vector<CodePoints> ordered(unique.begin(), unique.end());
  // stable_sort keeps equal-length replacements in set order, so the pool is the same on every
  // run.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const CodePoints& a, const CodePoints& b) { return a.size() > b.size(); });
  std::vector<char32_t> pool;
  for (const CodePoints& replacement : ordered) {
    // A replacement already present anywhere in the pool, even across the boundary between two
    // earlier entries, is not added again.
    if (std::search(pool.begin(), pool.end(), replacement.begin(), replacement.end()) ==
        pool.end()) {
      pool.insert(pool.end(), replacement.begin(), replacement.end());
    }
  }
  // A 0 terminator ends the pool.
  pool.push_back(0);
  // Run starts are limited to 16 bits.
  if (pool.size() > 0x10000) throw std::runtime_error("pool outgrows 16-bit start indexes");
  return pool;
}

}  // namespace

DecompositionMap buildDecompositions(const Ucd& ucd) {
  DecompositionMap map;
  // Ł and ł have no decomposition but fold to their base letters.
  map[0x0141] = {0x004C};
  map[0x0142] = {0x006C};
  for (char32_t c = kFirstMapped; c <= kLastMapped; ++c) {
    if (map.contains(c) || isHangulSyllable(c)) continue;
    // Only code points that have a decomposition and are assigned by kDecompositionVersion are
    // mapped.
    if (!ucd.decompositions.contains(c) || !ucd.assignedBy(c, kDecompositionVersion)) continue;
    CodePoints replacement;
    appendFullDecomposition(ucd, c, replacement);
    // U+00E9 decomposes to 0065 0301, and dropping the mark leaves 0065. A replacement left empty
    // gives no entry, which keeps every mapped value non-empty.
    std::erase_if(replacement, [&](char32_t x) { return ucd.isMark(x) || isDeletedIdeograph(x); });
    if (!replacement.empty()) map[c] = std::move(replacement);
  }
  return map;
}

void writeDecompositionSource(const DecompositionMap& map, std::ostream& out) {
  const std::vector<char32_t> pool = buildPool(map);

  // Runs per page; blocks are numbered from 1 in page order, block 0 is empty.
  std::map<char32_t, std::vector<std::pair<std::size_t, std::size_t>>> pages;
  for (const auto& [c, replacement] : map) {
    auto& runs = pages[c >> 8];
    runs.resize(256);
    // search finds the first occurrence, which buildPool guarantees exists.
    const auto start =
        std::search(pool.begin(), pool.end(), replacement.begin(), replacement.end());
    // Each run is {start in the pool, length}. Slots left unmapped keep {0, 0}.
    runs[c & 0xFF] = {static_cast<std::size_t>(start - pool.begin()), replacement.size()};
  }

  out << "#include \"lumora/text/decomposition.hpp\"\n\nnamespace strings {\n\n";
  out << "const char32_t normSymbols[] = {";
  writeList(out, pool, [](std::ostream& o, char32_t c) { writeHex(o, c); });
  out << "};\nconst std::size_t normSymbolsCount = " << pool.size() << ";\n\n";
  out << "namespace detail {\n\n";

  // 512 pages reach U+1FFFF, since 0x1FFFF >> 8 = 511.
  std::vector<unsigned> pageBlock(512, 0);
  unsigned block = 0;
  for (const auto& [page, runs] : pages)
    pageBlock[page] = ++block;
  // Block numbers must fit in 8 bits.
  if (block > 255) throw std::runtime_error("too many pages for 8-bit block numbers");
  out << "const std::uint8_t kNormPageBlock[512] = {";
  writeList(out, pageBlock, [](std::ostream& o, unsigned b) { o << b; });
  out << "};\n\nconst NormRun kNormRuns[][256] = {\n{},\n";
  for (const auto& [page, runs] : pages) {
    out << "{";
    writeList(out, runs, [](std::ostream& o, const std::pair<std::size_t, std::size_t>& run) {
      o << '{' << run.first << ',' << run.second << '}';
    });
    out << "},\n";
  }
  out << "};\n\n}  // namespace detail\n}  // namespace strings\n";
}

}  // namespace unicode_tables
