/*
 * Tests strings::getHighlights, which matches each word of a name against the query tokens within
 * an edit-distance tolerance k. It returns a flat list of start and end offsets, in code points of
 * the name, one pair per highlighted word. Fixed rows pin edge cases, and malformed UTF-8 in
 * either argument must raise a range error. plainHighlights restates the rule by computing every
 * distance in full, so a randomized test can compare the two on thousands of generated pairs.
 * StringEditDistance is checked against known Levenshtein distances, and boundedPrefixDistances
 * against full distances capped at bound plus one.
 */
#include "lumora/text/highlights.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "lumora/text/edit_distance.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "lumora/text/utf.hpp"

#include "tests/text/range_error.hpp"
namespace {

using Offsets = std::vector<std::uint32_t>;

// One fixed case: the query, the name, the tolerance k and the expected flat list of start and end
// offsets in code points of the name.
struct HighlightRow {
  std::string query;
  std::string name;
  std::uint32_t k;
  Offsets highlights;
};

TEST(GetHighlights, MatchesNameWordsToQueryTokens) {
  const HighlightRow rows[] = {
      {"", "Main Street", 1, {}},
      {" ,, ", "Main Street", 1, {}},
      {"main", "", 1, {}},
      {"main", " , ", 1, {}},
      {"main st", "Main Street", 1, {0, 4, 5, 7}},
      {"strasse", "Stra\u00DFe", 1, {0, 6}},
      {"a", "\u00C6ble", 1, {0, 1}},
      {"mian", "Main", 1, {}},
      {"mian", "Main", 2, {}},
      {"cat", "Cat Cat", 1, {0, 3}},
      {"ab", "axb", 1, {0, 3}},
      {"ab cd", "ab", 1, {0, 2}},
      {"bar", "Caf\u00E9 Bar", 1, {5, 8}},
      {"\u0301", "abc", 1, {0, 1}},  // empty last token: first code point at distance 1
      {"mainn", "Main", 1, {0, 4}},
      {"ma", "Mb", 1, {}},                    // one edit needs three code points
      {"st main", "Main Street", 1, {0, 4}},  // only the last token matches a prefix
      {"street main", "Main, Street", 0, {0, 4, 6, 12}},
      {"cafe", "Cafe\u0301", 0, {0, 4}},  // a key-less code point at the end stays out
  };
  for (const auto& row : rows) {
    EXPECT_EQ(strings::getHighlights(row.query, row.name, row.k), row.highlights)
        << row.query << " / " << row.name << " / " << row.k;
  }
}

TEST(GetHighlights, RejectsMalformedUtf8) {
  for (const auto& [query, name] : {std::pair<std::string, std::string>{"\xC3\x28", "Main"},
                                    std::pair<std::string, std::string>{"main", "\xC3\x28"}}) {
    // query and name are structured bindings, which a lambda cannot capture by name before C++20,
    // so they are rebound by reference in the capture list.
    expectRangeError([&, &query = query, &name = name] { strings::getHighlights(query, name, 1); },
                     kFromBytesError, query + " / " + name);
  }
}

TEST(GetHighlights, LargeToleranceDoesNotWrap) {
  // With k at UINT32_MAX, the result is the same one a small k gives: the best prefix of the name
  // word is its first two code points, at distance 0.
  EXPECT_EQ(strings::getHighlights("ab", "abcdef", UINT32_MAX), (Offsets{0, 2}));
}

// The highlight rule written out plainly: every distance computed in full.
Offsets plainHighlights(const std::string& query, const std::string& name, std::uint32_t k) {
  using Distance = strings::StringEditDistance<>;
  // Query tokens are split on space and comma and reduced to search keys; a token whose key is
  // empty is still kept as a token.
  std::vector<std::u32string> tokens;
  strings::tokenize_ex(query, " ,", [&](std::string_view piece) {
    tokens.push_back(strings::NormalizeAndSimplify(strings::toUtf32(piece)));
  });
  // used marks tokens already claimed by an earlier name word, so each query token highlights at
  // most one word.
  std::vector<bool> used(tokens.size(), false);
  const std::u32string text = strings::toUtf32(name);
  Offsets result;
  // Name words are the runs between spaces and commas of the UTF-32 name; s and e are code-point
  // offsets, and e is clamped to the text size when no separator follows.
  for (std::size_t s = 0, e; s < text.size(); s = e + 1) {
    e = std::min(text.find_first_of(U" ,", s), text.size());
    // Empty runs between adjacent separators are skipped, and with no tokens nothing can match.
    if (e == s || tokens.empty()) continue;
    const std::u32string w = strings::NormalizeAndSimplify(text.substr(s, e - s));
    // bestDistance stays empty until some token passes every check; a later token must beat it
    // strictly, so ties go to the earlier token.
    std::optional<std::uint64_t> bestDistance;
    std::size_t bestToken = 0, bestLength = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (used[i]) continue;
      const std::u32string& t = tokens[i];
      std::uint64_t d = UINT64_MAX;
      std::size_t length = 0;
      // Only the last token may match a prefix of the word, and only when the word key is longer
      // than the token. Prefix lengths run from token length minus k to token length plus k, at
      // least 1 and at most the word length. The bounds are signed 64-bit so that a large k gives
      // a low bound of 1; for example, a token of 2, k of 1 and a word of 6 give lengths 1 to 3.
      if (i + 1 == tokens.size() && w.size() > t.size()) {
        const std::int64_t lo = std::max<std::int64_t>(std::int64_t(t.size()) - k, 1);
        const std::int64_t hi = std::min<std::int64_t>(w.size(), std::int64_t(t.size()) + k);
        for (std::int64_t l = lo; l <= hi; ++l) {
          const std::uint64_t dl = Distance::GetEditDistance(w.substr(0, l), t);
          // Using <= keeps the longest prefix among prefixes at equal distance.
          if (dl <= d) d = dl, length = l;
        }
      } else {
        // Other tokens, and a last token no shorter than the word key, are compared with the whole
        // word key.
        d = Distance::GetEditDistance(w, t), length = w.size();
      }
      // A token is rejected when its distance exceeds k, when it does not beat the best so far, or
      // when twice the distance reaches the longer length. For example, "ma" against "mb" gives d
      // = 1 and 2 * 1 >= 2, so it is rejected, as in the fixed row.
      if (d > k || (bestDistance && d >= *bestDistance) || 2 * d >= std::max(w.size(), t.size()))
        continue;
      bestDistance = d, bestToken = i, bestLength = length;
    }
    if (!bestDistance) continue;
    // bestLength counts key code points, but offsets count name code points, so this loop walks
    // the name from s and subtracts each code point's key length until bestLength is used up. For
    // "Straße" and a key length of 7, six code points are used, since ß has a key of 2, so end is
    // 6; a trailing code point whose key is empty stays outside.
    std::size_t end = s;
    for (std::int64_t n = bestLength; n > 0 && end < e; ++end)
      n -= strings::NormalizeAndSimplify(text.substr(end, 1)).size();
    // Each highlight appends its start and end offset to the flat result.
    result.insert(result.end(), {std::uint32_t(s), std::uint32_t(end)});
    used[bestToken] = true;
  }
  return result;
}

// Random words from pieces whose keys are longer, shorter or empty, so that
// key lengths and name offsets part ways; half the queries are the name with
// a few edits, so that long words come within the tolerance too.
TEST(GetHighlights, AgreesWithThePlainRuleOnRandomTexts) {
  using Words = std::vector<std::vector<std::string>>;
  const std::vector<std::string> pieces = {"a", "b", "A", "\u00DF", "\u00C6", "e\u0301", "\u0301"};
  // Tolerance 1 appears twice so it is drawn more often; UINT32_MAX covers the unbounded case.
  const std::uint32_t tolerances[] = {0, 1, 1, 2, 3, 7, UINT32_MAX};
  // The fixed seed makes every run generate the same cases, so a failure reproduces.
  std::mt19937 random(12);
  // pick returns a value in [0, n) and needs n to be nonzero; each caller passes at least 1.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto randomWords = [&](std::size_t count, std::size_t longest) {
    Words words(count);
    for (auto& word : words) {
      // Each word gets between 0 and longest pieces, so empty words occur, and joining them yields
      // adjacent separators.
      for (std::size_t n = pick(longest + 1); n > 0; --n)
        word.push_back(pieces[pick(pieces.size())]);
    }
    return words;
  };
  // Applies up to three edits to a copy of the words, each at a random word and position: insert,
  // delete or replace one piece. A delete or replace drawn at the end position does nothing.
  const auto edited = [&](Words words) {
    for (std::size_t n = pick(4); n > 0; --n) {
      auto& word = words[pick(words.size())];
      const std::size_t at = pick(word.size() + 1);
      switch (pick(3)) {
        case 0:
          word.insert(word.begin() + at, pieces[pick(pieces.size())]);
          break;
        case 1:
          if (at < word.size()) word.erase(word.begin() + at);
          break;
        default:
          if (at < word.size()) word[at] = pieces[pick(pieces.size())];
      }
    }
    if (pick(2) == 0) words.back().resize(pick(words.back().size() + 1));  // still typing
    return words;
  };
  const auto join = [&](const Words& words) {
    std::string out;
    for (const auto& word : words) {
      // A comma joins words one time in three and a space otherwise, and both are separators that
      // both implementations split on.
      if (!out.empty()) out += pick(3) == 0 ? "," : " ";
      for (const auto& piece : word)
        out += piece;
    }
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    // Every tenth round allows words of up to 40 pieces so that long words are covered.
    const std::size_t longest = round % 10 == 0 ? 40 : 8;
    const Words nameWords = randomWords(1 + pick(4), longest);
    const Words queryWords = pick(2) == 0 ? edited(nameWords) : randomWords(1 + pick(3), longest);
    const std::string name = join(nameWords);
    const std::string query = join(queryWords);
    const std::uint32_t k = tolerances[pick(std::size(tolerances))];
    // ASSERT stops at the first disagreement and prints the query, name and k needed to reproduce
    // it.
    ASSERT_EQ(strings::getHighlights(query, name, k), plainHighlights(query, name, k))
        << query << " / " << name << " / " << k;
  }
}

// The distance is counted over code points, so swapping two letters costs 2, and a precomposed
// letter against its base letter costs one substitution.
TEST(StringEditDistance, IsLevenshteinDistance) {
  const std::tuple<std::u32string, std::u32string, std::uint64_t> rows[] = {
      {U"ab", U"ba", 2}, {U"", U"abc", 3},    {U"abc", U"", 3},     {U"kitten", U"sitting", 3},
      {U"", U"", 0},     {U"abc", U"abc", 0}, {U"\u00E9", U"e", 1}, {U"flaw", U"lawn", 2},
  };
  for (const auto& [a, b, d] : rows) {
    EXPECT_EQ(strings::StringEditDistance<>::GetEditDistance(a, b), d)
        << testing::PrintToString(a) << " " << testing::PrintToString(b);
  }
}

TEST(BoundedPrefixDistances, AreTheDistancesCutAboveTheBound) {
  std::mt19937 random(5);
  const auto randomText = [&](std::size_t longest) {
    // Texts drawn from three letters make near matches and shared prefixes common.
    std::u32string text(random() % (longest + 1), U'a');
    for (auto& c : text)
      c = U'a' + random() % 3;
    return text;
  };
  const std::uint64_t bounds[] = {0, 1, 2, 3, 5, 8, UINT64_MAX - 1};
  for (int round = 0; round < 2000; ++round) {
    const std::u32string a = randomText(12), b = randomText(12);
    const std::uint64_t bound = bounds[random() % std::size(bounds)];
    // first and last choose a range of prefix lengths of a with first <= last <= a.size(); the
    // range may be empty of width, with first equal to last.
    const std::size_t first = random() % (a.size() + 1);
    const std::size_t last = first + random() % (a.size() - first + 1);
    std::vector<std::uint64_t> expected;
    for (std::size_t length = first; length <= last; ++length) {
      const auto d = strings::StringEditDistance<>::GetEditDistance(a.substr(0, length), b);
      // Distances above the bound are expected as bound + 1; for example, with bound 2 a true
      // distance of 5 is expected as 3. The largest bound, UINT64_MAX - 1, still lets bound + 1
      // fit.
      expected.push_back(d <= bound ? d : bound + 1);
    }
    ASSERT_EQ(strings::boundedPrefixDistances(a, b, first, last, bound), expected)
        << testing::PrintToString(a) << " " << testing::PrintToString(b) << " " << bound;
  }
}

}  // namespace
