/*
 * Derives street-name keys and per-token search readings from normalized text, consulting every
 * language a SettingsHandle lists, in its order. Words are split with Delimiters.
 * GetStreetNameAsKey spells out aliases and abbreviations and moves the strongest street type to
 * the end. StreetToken2Trie combines that key with a typo-corrected direction and with digit and
 * spelled ordinals, giving the alternatives for one query token.
 */
#include "lumora/offline/engine/language/street_keys.hpp"

#include <climits>
#include <vector>

#include "lumora/offline/engine/language/delimiters.hpp"
#include "lumora/text/ascii.hpp"
#include "lumora/text/edit_distance.hpp"
#include "lumora/text/tokenize.hpp"

namespace search {

namespace {

using Distance = strings::StringEditDistance<std::vector<uint32_t>>;

template <class Fn>
void ForEachWord(const std::u32string& text, Fn&& fn) {
  strings::detail::forEachWord(
      text, Delimiters(), [&](size_t begin, size_t end) { fn(text.substr(begin, end - begin)); });
}

// A lower bound of the edit distance, free to compute.
size_t LengthGap(const std::u32string& a, const std::u32string& b) {
  return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
}

const std::u32string& Canonical(const std::u32string& word, const std::u32string& base) {
  return base.empty() ? word : base;
}

void AppendWord(std::u32string& text, const std::u32string& word) {
  if (!text.empty()) text += U' ';
  text += word;
}

// The direction word nearest to the token below distance 3, the first of equals; else the token.
const std::u32string& CorrectDirection(const SettingsHandle& settings,
                                       const std::u32string& token) {
  // Starting the bound at 3 admits only distances 0 to 2, and the strict comparison keeps the
  // first of equals, so nrtheast becomes northeast.
  const std::u32string* best = &token;
  uint64_t bestDistance = 3;
  for (const Settings* s : settings) {
    for (const std::u32string& direction : s->directions) {
      if (LengthGap(token, direction) >= bestDistance) continue;
      const uint64_t d = Distance::GetEditDistance(token, direction);
      if (d < bestDistance) {
        bestDistance = d;
        best = &direction;
      }
    }
  }
  return *best;
}

street::SynonymWords Words(const std::u32string& text) {
  street::SynonymWords words;
  ForEachWord(text, [&](std::u32string word) { words.push_back(word); });
  return words;
}

street::SynonymWords One(const std::u32string& word) {
  street::SynonymWords words;
  words.push_back(word);
  return words;
}

}  // namespace

// A type stronger than every earlier one is held back, and the one it displaces is put back at its
// old place; a weaker type is written out where it stands. With the en settings, avenue st main
// gives avenue main street, and st alone gives street.
std::u32string GetStreetNameAsKey(const SettingsHandle& settings, const std::u32string& name) {
  std::u32string result;
  std::u32string prevWord;
  std::u32string prevBase;
  int32_t bestIndex = INT32_MAX;
  size_t insertPos = 0;
  ForEachWord(name, [&](std::u32string token) {
    for (const Settings* s : settings) {
      const auto alias = s->directionAliases.find(token);
      if (alias != s->directionAliases.end()) {
        token = alias->second;
        break;
      }
    }
    for (const Settings* s : settings) {
      const auto it = s->streetSynonyms.find(std::u32string_view(token));
      if (it == s->streetSynonyms.end()) continue;
      if (it->index < bestIndex) {
        // The previous strongest type goes back to where it stood.
        std::u32string c = Canonical(prevWord, prevBase);
        if (!c.empty()) {
          // A space is added only on a side where a word already stands next to the insertion
          // point.
          if (insertPos != 0) c.insert(c.begin(), U' ');
          if (insertPos < result.size()) c += U' ';
          result.insert(insertPos, c);
        }
        prevWord = it->word;
        prevBase = it->base;
        bestIndex = it->index;
        insertPos = result.size();
        return;
      }
      token = Canonical(it->word, it->base);
    }
    AppendWord(result, token);
  });
  const std::u32string& c = Canonical(prevWord, prevBase);
  if (!c.empty()) AppendWord(result, c);
  return result;
}

namespace street {

// Readings come in this order: the raw token when a direction was corrected, the key's words when
// they differ from the token, ordinal forms, the bare token when nothing replaced it, and at most
// one spelled ordinal. So nrtheast gives nrtheast then north east, and 21 gives 21 then 21st.
void StreetToken2Trie(const SettingsHandle& settings, const std::u32string& token, bool prefix,
                      SynonymMatrix& matrix) {
  matrix.clear();
  const std::u32string& word = CorrectDirection(settings, token);
  if (!prefix && word != token) matrix.push_back(One(token));
  const std::u32string key = GetStreetNameAsKey(settings, word);
  bool plain = key == token;
  if (!plain) {
    if (prefix) matrix.push_back(One(token));
    matrix.push_back(Words(key));
  }
  for (const Settings* s : settings) {
    if (s->ordinalSuffixes.empty() || token.empty()) continue;
    size_t n = 0;
    while (n < token.size() && strings::IsNumberAscii(token[n]))
      ++n;
    if (n == 0) continue;
    // The suffix follows the last digit alone: 11 gives 11st.
    const size_t digit = token[n - 1] - U'0';
    // A last digit past the list's end takes entry 0; with the built-in four suffixes, 5 gives
    // 5th.
    const std::u32string& suffix =
        s->ordinalSuffixes.size() > digit ? s->ordinalSuffixes[digit] : s->ordinalSuffixes[0];
    std::u32string w = token.substr(0, n) + suffix;
    // A token already ending in its suffix, like 21st, yields itself once. Otherwise a finished
    // token also keeps its bare form, and an unfinished one is cut to its digits.
    if (w != token) {
      if (prefix) {
        w = token.substr(0, n);
      } else {
        matrix.push_back(One(token));
      }
    }
    matrix.push_back(One(w));
    plain = false;
  }
  if (plain) matrix.push_back(One(token));
  for (const Settings* s : settings) {
    for (const auto& [ordinal, number] : s->ordinalNumerals) {
      if (LengthGap(token, ordinal) <= 1 && Distance::GetEditDistance(token, ordinal) <= 1) {
        matrix.push_back(One(number));
        // Only the first numeral within distance 1 is added, whichever language holds it.
        return;
      }
    }
  }
}

}  // namespace street

bool IsStopWord(const SettingsHandle& settings, const std::u32string& word) {
  for (const Settings* s : settings)
    if (word.size() <= s->maxStopWordLength && s->stopWords.count(word) > 0) return true;
  return false;
}

bool IsStopWordPrefix(const SettingsHandle& settings, const std::u32string& text) {
  // Appending the largest char32_t gives a bound above the text, so a stop word that begins with
  // the text sorts between the text and this bound. For example, th finds the, and empty text
  // matches any non-empty set.
  const std::u32string last = text + char32_t{0xFFFFFFFF};
  for (const Settings* s : settings) {
    if (text.size() > s->maxStopWordLength) continue;
    const auto it = s->stopWords.lower_bound(text);
    if (it != s->stopWords.end() && *it <= last) return true;
  }
  return false;
}

// With separate set, key 12 and token 3 give 12-3, while token a gives 12a.
std::u32string HNTokens2IndexKey(std::u32string key, const std::u32string& token, bool separate) {
  if (separate && !token.empty() && strings::IsNumberAscii(token[0])) key += U'-';
  key += token;
  return key;
}

}  // namespace search
