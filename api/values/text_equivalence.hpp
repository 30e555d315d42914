// api/values: the public values, their conversions from and to core records
// and their stored forms.
//
// Text as public values compare it: canonically equivalent forms are equal
// (a precomposed "é" equals "e" with a combining accent), and hashing agrees.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace LumoraSearch {

// The NFC form; bytes that are not UTF-8 read as U+FFFD.
std::string canonicalText(std::string_view text);
bool textEqual(std::string_view a, std::string_view b);
bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);
size_t textHash(std::string_view text);

// Maps compared entry by entry, keys and values under canonical equivalence.
bool textMapEqual(const std::unordered_map<std::string, std::string>& a,
                  const std::unordered_map<std::string, std::string>& b);
// Independent of entry order.
size_t textMapHash(const std::unordered_map<std::string, std::string>& map);

}  // namespace LumoraSearch
