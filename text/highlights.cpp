#include "lumora/text/highlights.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "lumora/text/edit_distance.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "lumora/text/utf.hpp"

namespace strings {
namespace {

struct QueryTokens {
  std::vector<std::u32string> keys;
  std::vector<bool> used;
};

bool isWordSeparator(char32_t c) {
  return c == U' ' || c == U',';
}

QueryTokens tokenizeQuery(const std::string& query) {
  QueryTokens tokens;
  tokenize_ex(query, " ,", [&tokens](std::string_view piece) {
    tokens.keys.push_back(NormalizeAndSimplify(toUtf32(piece)));
  });
  tokens.used.assign(tokens.keys.size(), false);
  return tokens;
}

struct Candidate {
  std::uint64_t distance;
  std::size_t length;  // in key code points
};

// A candidate wins only when its distance is at most k and twice it is less
// than the longer of word and token, so no distance above this bound matters
// and none is computed past it.
std::optional<std::uint64_t> usefulDistanceBound(const std::u32string& word,
                                                 const std::u32string& token, std::uint32_t k) {
  const std::size_t longer = std::max(word.size(), token.size());
  if (longer == 0) return std::nullopt;
  return std::min<std::uint64_t>(k, (longer - 1) / 2);
}

// The last token may be a prefix still being typed: the best distance of a
// prefix of the word (within k of the token's length) against the token.
std::optional<Candidate> prefixMatch(const std::u32string& word, const std::u32string& token,
                                     std::uint32_t k, std::uint64_t bound) {
  const std::int64_t lo = std::max<std::int64_t>(std::int64_t(token.size()) - k, 1);
  const std::int64_t hi = std::min<std::int64_t>(word.size(), std::int64_t(token.size()) + k);
  if (lo > hi) return std::nullopt;
  const std::vector<std::uint64_t> distances = boundedPrefixDistances(
      word, token, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi), bound);
  Candidate best{UINT64_MAX, 0};
  for (std::size_t i = 0; i < distances.size(); ++i) {
    if (distances[i] <= best.distance) best = {distances[i], static_cast<std::size_t>(lo) + i};
  }
  if (best.distance > bound) return std::nullopt;
  return best;
}

std::optional<Candidate> wholeMatch(const std::u32string& word, const std::u32string& token,
                                    std::uint64_t bound) {
  const std::size_t lengthGap =
      word.size() > token.size() ? word.size() - token.size() : token.size() - word.size();
  if (lengthGap > bound) return std::nullopt;  // each length step costs an edit
  const std::uint64_t d = boundedPrefixDistances(word, token, word.size(), word.size(), bound)[0];
  if (d > bound) return std::nullopt;
  return Candidate{d, word.size()};
}

struct Best {
  std::size_t token;
  Candidate candidate;
};

std::optional<Best> bestToken(const std::u32string& word, const QueryTokens& tokens,
                              std::uint32_t k) {
  std::optional<Best> best;
  const std::size_t last = tokens.keys.size() - 1;
  for (std::size_t i = 0; i < tokens.keys.size(); ++i) {
    if (tokens.used[i]) continue;
    const std::u32string& token = tokens.keys[i];
    const std::optional<std::uint64_t> bound = usefulDistanceBound(word, token, k);
    if (!bound) continue;
    const std::optional<Candidate> candidate = i == last && word.size() > token.size()
                                                   ? prefixMatch(word, token, k, *bound)
                                                   : wholeMatch(word, token, *bound);
    if (candidate && (!best || candidate->distance < best->candidate.distance)) {
      best = Best{i, *candidate};
    }
  }
  return best;
}

// Maps a length in key code points back onto the name's code points; a code
// point whose key crosses the remaining length is included whole.
std::size_t highlightEnd(const std::u32string& name, std::size_t start, std::size_t end,
                         std::size_t keyLength) {
  std::int64_t remaining = static_cast<std::int64_t>(keyLength);
  std::size_t pos = start;
  while (remaining > 0 && pos < end) {
    remaining -=
        static_cast<std::int64_t>(NormalizeAndSimplify(std::u32string(1, name[pos])).size());
    ++pos;
  }
  return pos;
}

}  // namespace

std::vector<std::uint32_t> getHighlights(const std::string& query, const std::string& name,
                                         std::uint32_t k) {
  QueryTokens tokens = tokenizeQuery(query);
  const std::u32string text = toUtf32(name);
  std::vector<std::uint32_t> result;
  if (tokens.keys.empty()) return result;
  detail::forEachWord(text, isWordSeparator, [&](std::size_t start, std::size_t end) {
    const std::u32string word = NormalizeAndSimplify(text.substr(start, end - start));
    if (const std::optional<Best> best = bestToken(word, tokens, k)) {
      result.push_back(static_cast<std::uint32_t>(start));
      result.push_back(
          static_cast<std::uint32_t>(highlightEnd(text, start, end, best->candidate.length)));
      tokens.used[best->token] = true;
    }
  });
  return result;
}

}  // namespace strings
