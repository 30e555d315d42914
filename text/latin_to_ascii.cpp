/*
 * Maps single Latin code points to one- or two-letter ASCII spellings taken from a fixed table.
 * Keys between kDenseFirst and kDenseLast are looked up through a table that is built at compile
 * time and indexed by code point. Keys above that range are found by a linear scan of kEntries.
 * Latin2AsciiInplace rewrites a UTF-32 string with these spellings, growing it where a spelling
 * has two letters.
 */
#include "lumora/text/latin_to_ascii.hpp"

#include <array>
#include <cstdint>

namespace strings {
namespace {

struct Entry {
  char32_t key;
  const char* spelling;
};

constexpr Entry kEntries[] = {
    {0x2C65, "a"},  {0x00E6, "ae"}, {0x0180, "b"},  {0x0183, "b"},  {0x0253, "b"},  {0x0299, "b"},
    {0x0188, "c"},  {0x023C, "c"},  {0x0255, "c"},  {0x00F0, "d"},  {0x0111, "d"},  {0x018C, "d"},
    {0x0221, "d"},  {0x0256, "d"},  {0x0257, "d"},  {0x0238, "db"}, {0x02A3, "dz"}, {0x02A5, "dz"},
    {0x0247, "e"},  {0x025B, "e"},  {0x0192, "f"},  {0x01E5, "g"},  {0x0260, "g"},  {0x0261, "g"},
    {0x0262, "g"},  {0x029B, "g"},  {0x0127, "h"},  {0x0266, "h"},  {0x0267, "h"},  {0x029C, "h"},
    {0x0195, "hv"}, {0x0131, "i"},  {0x0268, "i"},  {0x0269, "i"},  {0x026A, "i"},  {0x03B9, "i"},
    {0x0237, "j"},  {0x0249, "j"},  {0x025F, "j"},  {0x029D, "j"},  {0x03F3, "j"},  {0x0138, "k"},
    {0x0199, "k"},  {0x0142, "l"},  {0x019A, "l"},  {0x0234, "l"},  {0x026B, "l"},  {0x026C, "l"},
    {0x026D, "l"},  {0x029F, "l"},  {0x02AA, "ls"}, {0x02AB, "lz"}, {0x0271, "m"},  {0x014B, "n"},
    {0x019E, "n"},  {0x0235, "n"},  {0x0272, "n"},  {0x0273, "n"},  {0x0274, "n"},  {0x00F8, "o"},
    {0x0153, "oe"}, {0x0276, "oe"}, {0x01A3, "oi"}, {0x00FE, "p"},  {0x01A5, "p"},  {0x02A0, "q"},
    {0x0239, "qp"}, {0x024D, "r"},  {0x027C, "r"},  {0x027D, "r"},  {0x027E, "r"},  {0x0280, "r"},
    {0x023F, "s"},  {0x0282, "s"},  {0x0167, "t"},  {0x01AB, "t"},  {0x01AD, "t"},  {0x0236, "t"},
    {0x0288, "t"},  {0x2C66, "t"},  {0x02A6, "ts"}, {0x0289, "u"},  {0x028B, "v"},  {0x01B4, "y"},
    {0x024F, "y"},  {0x028F, "y"},  {0x01B6, "z"},  {0x0225, "z"},  {0x0240, "z"},  {0x0290, "z"},
    {0x0291, "z"},  {0x2044, "/"},
};

constexpr char32_t kDenseFirst = 0x00E6;
constexpr char32_t kDenseLast = 0x03F3;

// Entry index + 1 for each code point of the dense range, 0 for none.
constexpr auto kDense = [] {
  // Each slot stores the entry index + 1 in a uint8_t, which keeps 0 free for "no entry"; this
  // works while kEntries has at most 255 entries. If a key appeared twice, the later index would
  // win.
  std::array<std::uint8_t, kDenseLast - kDenseFirst + 1> dense{};
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    const char32_t key = kEntries[i].key;
    if (key >= kDenseFirst && key <= kDenseLast) dense[key - kDenseFirst] = i + 1;
  }
  return dense;
}();

constexpr std::string_view spellingOf(char32_t key) {
  for (const Entry& e : kEntries) {
    if (e.key == key) return e.spelling;
  }
  // An empty view, which callers read as "leave the code point unchanged".
  return {};
}

}  // namespace

namespace detail {

std::string_view latinAsciiSpelling(char32_t c) {
  if (c >= kDenseFirst && c <= kDenseLast) {
    const std::uint8_t index = kDense[c - kDenseFirst];
    // Subtracting 1 undoes the +1 stored by kDense; slot 0 means the code point has no spelling.
    return index == 0 ? std::string_view{} : std::string_view{kEntries[index - 1].spelling};
  }
  // The three keys above the dense range are rare enough for a scan.
  if (c == 0x2044 || c == 0x2C65 || c == 0x2C66) return spellingOf(c);
  return {};
}

}  // namespace detail

void Latin2AsciiInplace(std::u32string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::string_view spelling = detail::latinAsciiSpelling(s[i]);
    if (spelling.empty()) {
      ++i;
      continue;
    }
    // Going through unsigned char widens the ASCII byte to char32_t without sign extension.
    s[i] = static_cast<unsigned char>(spelling[0]);
    if (spelling.size() == 2) {
      s.insert(s.begin() + i + 1, static_cast<unsigned char>(spelling[1]));
      // Stepping past both characters keeps the inserted one from being looked up again. Every
      // spelling in kEntries has one or two characters, so a key spelled "ae" turns one code point
      // into two.
      i += 2;
    } else {
      ++i;
    }
  }
}

}  // namespace strings
