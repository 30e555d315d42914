// Splits a query into normalized tokens: at most 32, stop words dropped, the
// unfinished last word kept as the prefix token; and compares a candidate's
// tokens with the query's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace search {

class Tokenizer {
 public:
  static constexpr size_t kMaxTokens = 32;

  explicit Tokenizer(const SettingsHandle& settings) : m_settings(settings) {}

  // Replaces everything held by the tokens of the query; true when any results.
  // Malformed UTF-8 raises std::range_error and leaves the tokenizer empty.
  bool Set(std::string_view query);
  // Appends the tokens of the text; returns its last normalized code point (0 when empty).
  char32_t Tokenize(std::string_view text);
  char32_t AppendTokens(std::string_view text) { return Tokenize(text); }
  void Clear();

  // How many of this tokenizer's tokens the other's tokens match one to one.
  uint32_t GetMatchedCount(const Tokenizer& other) const;
  // 2 when the query token at index k matches the house number, else 1.
  uint32_t GetHNMatchedFactor(std::string_view houseNumber, int32_t k) const;

  const kvist::util::buffer_vector<std::u32string, kMaxTokens>& Tokens() const { return m_tokens; }
  const kvist::util::buffer_vector<std::string, kMaxTokens>& Utf8Tokens() const {
    return m_utf8Tokens;
  }
  const std::u32string& Prefix() const { return m_prefix; }
  bool EndsWithHNSeparator() const { return m_endsWithHNSeparator; }
  const SettingsHandle& Settings() const { return m_settings; }

 private:
  kvist::util::buffer_vector<std::u32string, kMaxTokens> m_tokens;
  std::u32string m_prefix;
  bool m_endsWithHNSeparator = false;
  kvist::util::buffer_vector<std::string, kMaxTokens> m_utf8Tokens;
  SettingsHandle m_settings;
};

}  // namespace search
