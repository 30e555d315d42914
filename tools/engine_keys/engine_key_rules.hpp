// The trie keys the offline engine looks addresses and places up by, computed
// with the engine's own language rules, so that written tiles answer its
// queries. Tests, benchmarks, fuzz seeds and the demo region share them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "lumora/offline/engine/language/delimiters.hpp"
#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/engine/language/street_keys.hpp"
#include "lumora/offline/engine/language/tokenizer.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "lumora/text/utf.hpp"
#include "tools/index_writer/address_tile_writer.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace enginekeys {

inline std::vector<std::u32string> Words(const std::u32string& text) {
  std::vector<std::u32string> words;
  strings::detail::forEachWord(text, search::Delimiters(),
                               [&](size_t b, size_t e) { words.push_back(text.substr(b, e - b)); });
  return words;
}

inline std::u32string Normalized(const std::string& text) {
  return strings::NormalizeAndSimplify(strings::toUtf32(text));
}

// The languages every search of an index file consults.
inline search::SettingsHandle EngineSettings() {
  return vobr::util::CompressMetaInfo::GetCountryCodeSettings("", search::GetBuiltinSettings());
}

// Street words as street keys, house numbers without delimiters, postcode
// words.
inline testsupport::AddressKeyRules EngineAddressKeyRules() {
  const auto settings = EngineSettings();
  return {[settings](const std::string& street) {
            return Words(search::GetStreetNameAsKey(settings, Normalized(street)));
          },
          [](const std::string& houseNumber) {
            std::u32string key;
            for (const auto& word : Words(Normalized(houseNumber)))
              key += word;
            return key;
          },
          [](const std::string& postcode) { return Words(Normalized(postcode)); }};
}

// Place names as the query tokenizer cuts a text: normalized, split at every
// delimiter (hyphens, apostrophes, parentheses too), stop words kept so that
// a name typed whole still finds each of its words.
// A name that is not UTF-8 text has no words.
inline testsupport::NameWords EnginePlaceNameWords() {
  return [settings = EngineSettings()](const std::string& name) -> std::vector<std::u32string> {
    search::Tokenizer tokenizer(settings);
    try {
      tokenizer.AppendTokens(name);
    } catch (const std::range_error&) {
      return {};
    }
    return {tokenizer.Tokens().begin(), tokenizer.Tokens().end()};
  };
}

}  // namespace enginekeys
