/*
 * Compares and hashes UTF-8 text by its NFC canonical form, calling ICU only when a string has
 * non-ASCII bytes. Equality and hash agree, since both work on canonical forms. The map versions
 * extend this to string maps, using an order-independent sum for the hash.
 */
#include "lumora/api/values/text_equivalence.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>

#include "lumora/api/values/hashing.hpp"

namespace LumoraSearch {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ASCII text is already in NFC, so it is returned unchanged without calling ICU; after a failed
// normalization, the converted input is returned instead.
std::string canonicalText(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // status is checked only after the conversion, so a failure to get the NFC instance also returns
  // the text as given.
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString normalized = nfc->normalize(input, status);
  std::string out;
  (U_FAILURE(status) ? input : normalized).toUTF8String(out);
  return out;
}

bool textEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Two different pure-ASCII strings are never equivalent, so the normalizing path is skipped.
  if (isAscii(a) && isAscii(b)) return false;
  return canonicalText(a) == canonicalText(b);
}

bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || textEqual(*a, *b);
}

size_t textHash(std::string_view text) {
  // Hashing the view matches std::hash<std::string> for the same characters, as the standard
  // requires.
  if (isAscii(text)) return std::hash<std::string_view>{}(text);
  return std::hash<std::string>{}(canonicalText(text));
}

bool textMapEqual(const std::unordered_map<std::string, std::string>& a,
                  const std::unordered_map<std::string, std::string>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& pair : a) {
    const std::string& key = pair.first;
    auto found = b.find(key);
    if (found == b.end()) {
      // When the exact key is missing, a linear search looks for a canonically equal key, such as
      // one spelled in decomposed form.
      found = std::find_if(b.begin(), b.end(),
                           [&key](const auto& entry) { return textEqual(entry.first, key); });
    }
    if (found == b.end() || !textEqual(found->second, pair.second)) return false;
  }
  return true;
}

size_t textMapHash(const std::unordered_map<std::string, std::string>& map) {
  // Entry hashes are summed, so the result does not depend on the map's iteration order.
  size_t sum = map.size();
  for (const auto& [key, value] : map) {
    size_t entry = textHash(key);
    hashCombine(entry, textHash(value));
    sum += entry;
  }
  return sum;
}

}  // namespace LumoraSearch
