/*
 * Draws a repeatable sample of places and derives up to five queries from each name: the name
 * itself, a lower-case form without accents, a prefix, a variant with one typo, and the name with
 * its first-level division. QueriesFor seeds one std::mt19937 and takes one number per place, so a
 * place's typo depends on the seed and on the place's position in the draw. Both drawing and typo
 * choice use the generator's raw output rather than library distributions.
 */
#include "tools/name_quality/quality_queries.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>

#include "lumora/text/utf.hpp"

namespace namequality {
namespace {

constexpr size_t kTypoWordLength = 4;

bool IsLetter(char32_t c) {
  return u_isalpha(static_cast<UChar32>(c));
}

// The letters of the longest word: its first and one-past-last positions.
std::pair<size_t, size_t> LongestWord(const std::u32string& text) {
  // Only a strictly longer word replaces the best one, so ties keep the earliest. Text without
  // letters gives {0, 0}.
  std::pair<size_t, size_t> best{0, 0};
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && !IsLetter(text[i]))
      ++i;
    // Trailing non-letters can end the loop with begin equal to the size, a word of length 0 that
    // never wins.
    const size_t begin = i;
    while (i < text.size() && IsLetter(text[i]))
      ++i;
    if (i - begin > best.second - best.first) best = {begin, i};
  }
  return best;
}

}  // namespace

const char* KindName(QueryKind kind) {
  switch (kind) {
    case QueryKind::Exact:
      return "exact name";
    case QueryKind::WithoutAccents:
      return "lower case, no accents";
    case QueryKind::Prefix:
      return "first half of the name";
    case QueryKind::OneTypo:
      return "one typo";
    case QueryKind::WithDivision:
      return "name and division";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::vector<const demoregion::CityRecord*> DrawPlaces(const demoregion::CitiesPackage& package,
                                                      const std::vector<std::string>& countries,
                                                      size_t count, uint32_t seed) {
  // Duplicate country codes collapse, and the cities keep the package's order before the shuffle.
  const std::set<std::string> chosen(countries.begin(), countries.end());
  std::vector<const demoregion::CityRecord*> places;
  for (const auto& city : package.cities)
    if (chosen.count(city.country)) places.push_back(&city);
  // A partial Fisher-Yates shuffle on the generator's raw output, which the
  // standard fixes, so every library draws the same places.
  std::mt19937 random(seed);
  count = std::min(count, places.size());
  for (size_t i = 0; i < count; ++i)
    std::swap(places[i], places[i + random() % (places.size() - i)]);
  places.resize(count);
  return places;
}

std::string WithoutAccents(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  // Both lookups share one status, which is checked once after both.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("no Unicode normalization data");
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(name);
  // The root locale applies no language-specific case rules.
  lower.toLower(icu::Locale::getRoot());
  const icu::UnicodeString decomposed = nfd->normalize(lower, status);
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    // NFD splits "ä" into "a" plus U+0308, a non-spacing mark, which is dropped. "ß" has no
    // decomposition and stays.
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  std::string out;
  // The remaining text is recomposed to NFC before it is converted back to UTF-8.
  nfc->normalize(bare, status).toUTF8String(out);
  if (U_FAILURE(status)) throw std::runtime_error("cannot normalize " + name);
  return out;
}

std::string PrefixOf(const std::string& name) {
  std::u32string text = strings::toUtf32(name);
  // Half the characters rounded up, at least four, never more than the name has. "Kempten
  // (Allgäu)" has 16 characters and gives "Kempten " before the trim below. "Ulm" stays "Ulm",
  // because min(3, max(2, 4)) = 3.
  text.resize(std::min(text.size(), std::max<size_t>((text.size() + 1) / 2, 4)));
  while (!text.empty() && !u_isalnum(static_cast<UChar32>(text.back())))
    text.pop_back();
  return strings::toUtf8(text);
}

std::optional<std::string> WithOneTypo(const std::string& name, uint32_t random) {
  std::u32string text = strings::toUtf32(name);
  const auto [begin, end] = LongestWord(text);
  // Four letters are the minimum word length for a typo, so shorter words give no query.
  if (end - begin < kTypoWordLength) return std::nullopt;
  // Kind 0 replaces a letter, 1 deletes one, and 2 inserts one. The quotient left over chooses the
  // position and then the letter.
  uint32_t kind = random % 3;
  random /= 3;
  // The typed word keeps four letters, the fewest a typo is forgiven in.
  if (kind == 1 && end - begin == kTypoWordLength) kind = 0;
  // Never the first letter: people rarely mistype it.
  const size_t at = begin + 1 + random % (end - begin - (kind == 2 ? 0 : 1));
  random /= static_cast<uint32_t>(end - begin);
  // The letter is always a lower-case ASCII letter. If it equals the letter being replaced, it is
  // stepped to the next one, with z wrapping to a, so a replacement always changes the text.
  char32_t letter = U'a' + random % 26;
  if (kind == 0) {
    if (letter == text[at]) letter = letter == U'z' ? U'a' : letter + 1;
    text[at] = letter;
  } else if (kind == 1) {
    text.erase(at, 1);
  } else {
    text.insert(at, 1, letter);
  }
  return strings::toUtf8(text);
}

std::optional<std::string> WithDivision(const demoregion::CityRecord& place,
                                        const demoregion::CitiesPackage& package) {
  const auto division = package.divisionNames.find(place.country + "." + place.admin1);
  // Both an empty admin1 and a missing entry give no query.
  if (place.admin1.empty() || division == package.divisionNames.end()) return std::nullopt;
  return place.name + " " + division->second;
}

std::vector<Query> QueriesFor(const std::vector<const demoregion::CityRecord*>& places,
                              const demoregion::CitiesPackage& package, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Query> queries;
  for (const auto* place : places) {
    queries.push_back({QueryKind::Exact, place->name, place});
    queries.push_back({QueryKind::WithoutAccents, WithoutAccents(place->name), place});
    queries.push_back({QueryKind::Prefix, PrefixOf(place->name), place});
    // random() is drawn for every place, even when no typo results, so one name's lack of a long
    // word does not shift the typos of later places.
    if (auto typo = WithOneTypo(place->name, static_cast<uint32_t>(random())))
      queries.push_back({QueryKind::OneTypo, *typo, place});
    if (auto withDivision = WithDivision(*place, package))
      queries.push_back({QueryKind::WithDivision, *withDivision, place});
  }
  return queries;
}

}  // namespace namequality
