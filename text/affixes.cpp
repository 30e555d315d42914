/*
 * Tests and strips byte-level prefixes and suffixes. Stripping needs at least one separator
 * between the affix and the rest of the text, and it removes that whole run of separators along
 * with the affix.
 */
#include "lumora/text/affixes.hpp"

namespace strings {
namespace {

bool isAffixSeparator(char b) {
  return b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == ',';
}

}  // namespace

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool erase_from_beg(std::string& s, const std::string& x) {
  if (!startsWith(s, x)) return false;
  std::size_t end = x.size();
  while (end < s.size() && isAffixSeparator(s[end]))
    ++end;
  // The affix must be followed by at least one separator. For s = "rue, Hugo" and x = "rue", end
  // moves from 3 to 5 and "Hugo" is left. For s = "rue" alone, end stays 3, so the call returns
  // false and s is unchanged.
  if (end == x.size()) return false;
  s.erase(0, end);
  return true;
}

bool erase_from_end(std::string& s, const std::string& x) {
  if (!std::string_view{s}.ends_with(x)) return false;
  std::size_t begin = s.size() - x.size();
  while (begin > 0 && isAffixSeparator(s[begin - 1]))
    --begin;
  if (begin == s.size() - x.size()) return false;
  s.erase(begin);
  return true;
}

}  // namespace strings
