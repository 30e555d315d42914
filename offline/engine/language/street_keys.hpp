// Street-name keys and the synonym readings of a street query token, the
// stop-word tests, and the joining of house-number tokens into one key.
#pragma once

#include <string>

#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace search {

namespace street {

// The words of one alternative, to be found one after another.
using SynonymWords = kvist::util::buffer_vector<std::u32string, 2>;
using SynonymMatrix = kvist::util::buffer_vector<SynonymWords, 2>;

// Fills the matrix (cleared first) with the readings of one normalized token;
// prefix is true for the unfinished last token of a query.
void StreetToken2Trie(const SettingsHandle& settings, const std::u32string& token, bool prefix,
                      SynonymMatrix& matrix);

}  // namespace street

// Street types in full, the strongest one moved to the end.
std::u32string GetStreetNameAsKey(const SettingsHandle& settings, const std::u32string& name);

bool IsStopWord(const SettingsHandle& settings, const std::u32string& word);
// True when some stop word begins with the text.
bool IsStopWordPrefix(const SettingsHandle& settings, const std::u32string& text);

// Appends the token to the key, after a '-' when separate is set and the token starts with a digit.
std::u32string HNTokens2IndexKey(std::u32string key, const std::u32string& token, bool separate);

}  // namespace search
