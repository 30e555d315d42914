// One address kind: the payload of the address cases of the suggestion type
// and the result type. Text and stored form: the case name.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "lumora/model/enums.hpp"
#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch {

enum class SearchAddressType {
  address,
  place,
  street,
  postcode,
  country,
  region,
  district,
  locality,
  neighborhood,
  block
};

inline constexpr std::array<std::string_view, 10> kSearchAddressTypeRawValues = {
    "address", "place",    "street",   "postcode",     "country",
    "region",  "district", "locality", "neighborhood", "block"};

std::string_view rawValue(SearchAddressType type);
// Exact, case-sensitive.
std::optional<SearchAddressType> searchAddressTypeFromRawValue(std::string_view text);
// The core result types Country .. Block (1 to 10); nothing for the others.
std::optional<SearchAddressType> searchAddressTypeFromCore(lumora::search::ResultType type);

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SearchAddressType> {
  static void encode(const Encoder& encoder, LumoraSearch::SearchAddressType value);
  static LumoraSearch::SearchAddressType decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SearchAddressType> {
  size_t operator()(LumoraSearch::SearchAddressType type) const {
    return std::hash<std::string_view>{}(LumoraSearch::rawValue(type));
  }
};
