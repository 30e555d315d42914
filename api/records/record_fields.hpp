// What favorite and history records share: the stored form of their word
// sets and ids, the comparisons and hashes of their optional fields, the
// medium address they describe themselves with, and their field dump for
// the log.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/hashing.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/routable_point.hpp"
#include "lumora/platform/host/property_list_value.hpp"
#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch {

OptionalText mediumDescription(const std::optional<Address>& address);

// Sets compare without order, texts under canonical equivalence.
bool textSetEqual(const std::optional<TextSet>& a, const std::optional<TextSet>& b);
bool textListEqual(const std::optional<std::vector<std::string>>& a,
                   const std::optional<std::vector<std::string>>& b);
void hashTextSet(size_t& seed, const std::optional<TextSet>& tokens);
void hashTextList(size_t& seed, const std::optional<std::vector<std::string>>& texts);

template <typename T>
void hashOptionalValue(size_t& seed, const std::optional<T>& value) {
  hashOptional(seed, value, [](const T& present) { return std::hash<T>{}(present); });
}

// One line per key, nested values indented under their key.
std::string dumpStoredForm(const lumora::host::PropertyListValue& value);

// Writes a record's id, by which the record is known in memory and in the
// file alike: one that is not valid UTF-8 is refused, as repaired it would
// name another record.
void encodeRecordId(const lumora::host::KeyedEncoder& keyed, const std::string& id);

}  // namespace LumoraSearch

// Word sets are stored as arrays of texts, in no fixed order.
template <>
struct lumora::host::Coding<LumoraSearch::TextSet> {
  static void encode(const Encoder& encoder, const LumoraSearch::TextSet& value) {
    auto container = encoder.unkeyed();
    for (const auto& text : value)
      container.encode(text);
  }
  static LumoraSearch::TextSet decode(const Decoder& decoder) {
    const auto texts = decoder.decode<std::vector<std::string>>();
    return {texts.begin(), texts.end()};
  }
};
