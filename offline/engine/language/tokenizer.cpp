/*
 * Splits query text into normalized words, drops stop words, keeps an unfinished last word as the
 * prefix token and mirrors every token as UTF-8, then scores other token lists and house numbers
 * against the result. Set rebuilds everything through Clear and Tokenize, so m_tokens and
 * m_utf8Tokens stay index-aligned and a prefix, when present, is always the last token. Matching
 * relies on that layout and allows a bounded edit distance, with a budget per query token taken
 * from the names search index.
 */
#include "lumora/offline/engine/language/tokenizer.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "lumora/offline/engine/language/delimiters.hpp"
#include "lumora/offline/engine/language/street_keys.hpp"
#include "lumora/offline/storage/trie/names_search_index.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "lumora/text/utf.hpp"

namespace search {

namespace {

// Levenshtein distance on a row of 32-bit cells (inline up to 31 code points),
// so that long tokens cannot wrap a cell.
uint32_t EditDistance(std::u32string_view a, std::u32string_view b) {
  // Holds a single row of the distance table: row[j] is the distance between the part of a read so
  // far and the first j code points of b.
  kvist::util::buffer_vector<uint32_t, 32> row;
  row.resize(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = static_cast<uint32_t>(j);
  for (const char32_t c : a) {
    // diagonal keeps the previous row's value at j-1 before it is overwritten; row[0] then counts
    // the code points of a read so far.
    uint32_t diagonal = row[0];
    row[0] += 1;
    for (size_t j = 1; j <= b.size(); ++j) {
      const uint32_t above = row[j];
      // Equal code points cost nothing. Otherwise the cost is 1 plus the cheapest of deletion
      // (above), substitution (diagonal) and insertion (row[j-1], already updated). For "cat"
      // against "cut" the result is 1.
      row[j] = b[j - 1] == c ? diagonal : 1 + std::min({above, diagonal, row[j - 1]});
      diagonal = above;
    }
  }
  // Once all of a has been read, the last cell holds the full distance; an empty a gives the
  // length of b.
  return row[b.size()];
}

}  // namespace

// Appends to m_tokens and never clears them; callers that need a fresh list go through Set.
char32_t Tokenizer::Tokenize(std::string_view text) {
  // Normalization happens before splitting, so the delimiter test sees the simplified code points.
  const std::u32string s = strings::NormalizeAndSimplify(strings::toUtf32(text));
  strings::detail::forEachWord(s, Delimiters(), [&](size_t begin, size_t end) {
    m_tokens.push_back(s.substr(begin, end - begin));
  });
  // Set uses the last code point to tell whether the text ended inside a word or on a delimiter.
  return s.empty() ? 0 : s.back();
}

void Tokenizer::Clear() {
  m_tokens.clear();
  m_utf8Tokens.clear();
  m_prefix.clear();
  m_endsWithHNSeparator = false;
}

bool Tokenizer::Set(std::string_view query) {
  // Clearing first keeps the previous query's tokens, prefix and separator flag from leaking into
  // this one.
  Clear();
  const char32_t last = Tokenize(query);
  if (m_tokens.empty()) return false;
  m_endsWithHNSeparator = HNSeparator()(last);
  if (m_tokens.size() > kMaxTokens) {
    m_tokens.resize(kMaxTokens);
  } else if (!Delimiters()(last)) {
    m_prefix = std::move(m_tokens.back());
    m_tokens.pop_back();
  }
  // Compacts in place and keeps the order. The prefix was already taken out, so it is never
  // dropped as a stop word.
  size_t kept = 0;
  for (size_t i = 0; i < m_tokens.size(); ++i) {
    if (IsStopWord(m_settings, m_tokens[i])) continue;
    if (kept != i) m_tokens[kept] = std::move(m_tokens[i]);
    ++kept;
  }
  m_tokens.resize(kept);
  // The prefix is copied back as the last token; GetMatchedCount's i + 1 == n test depends on it
  // sitting there.
  if (!m_prefix.empty()) m_tokens.push_back(m_prefix);
  for (const std::u32string& token : m_tokens)
    m_utf8Tokens.push_back(strings::toUtf8(token));
  // Also false when every full token was a stop word and there was no prefix.
  return !m_tokens.empty();
}

uint32_t Tokenizer::GetMatchedCount(const Tokenizer& other) const {
  const size_t n = m_tokens.size();
  // taken makes the match one to one, so no query token is counted twice.
  std::vector<bool> taken(n, false);
  uint32_t matched = 0;
  // Greedy: each of the other's tokens, in order, takes the nearest free query token within
  // budget, and ties go to the lower index because the comparison is strict.
  for (const std::u32string& c : other.m_tokens) {
    size_t best = n;
    uint64_t bestDistance = std::numeric_limits<uint64_t>::max();
    for (size_t i = 0; i < n; ++i) {
      if (taken[i]) continue;
      const std::u32string& q = m_tokens[i];
      std::u32string_view candidate = c;
      // The unfinished word matches any longer word that starts like it.
      if (i + 1 == n && !m_prefix.empty() && c.size() > q.size()) {
        candidate = candidate.substr(0, q.size());
      }
      const size_t budget = ind::NamesSearchIndex::GetErrorsCount(q);
      const size_t gap =
          candidate.size() > q.size() ? candidate.size() - q.size() : q.size() - candidate.size();
      // A length gap above the budget skips the cost of computing the distance.
      if (gap > budget) continue;  // the distance is at least the gap
      const uint32_t d = EditDistance(candidate, q);
      if (d < bestDistance && d <= budget) {
        best = i;
        bestDistance = d;
      }
    }
    if (best == n) continue;
    taken[best] = true;
    // Stops early once every query token is taken.
    if (++matched == n) return static_cast<uint32_t>(n);
  }
  return matched;
}

uint32_t Tokenizer::GetHNMatchedFactor(std::string_view houseNumber, int32_t k) const {
  // An index that is negative or past the tokens gives the neutral factor 1.
  if (k < 0 || static_cast<size_t>(k) >= m_utf8Tokens.size()) return 1;
  const bool unfinished =
      static_cast<size_t>(k) + 1 == m_tokens.size() && (!m_prefix.empty() || m_endsWithHNSeparator);
  const std::string_view t = m_utf8Tokens[k];
  // For an unfinished token only the start must match: "12" against "12a" gives 2. substr also
  // handles a shorter house number.
  if (unfinished) return houseNumber.substr(0, t.size()) == t ? 2 : 1;
  return houseNumber == t ? 2 : 1;
}

}  // namespace search
