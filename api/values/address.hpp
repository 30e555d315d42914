// The public postal address: nine optional texts, their one-line formats,
// the platform's postal form and the stored form that records embed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumora/api/values/address_format.hpp"
#include "lumora/model/search_result.hpp"
#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch {

struct Address {
  enum class Field {
    houseNumber,
    street,
    neighborhood,
    locality,
    postcode,
    place,
    district,
    region,
    country
  };

  // short, medium, long, full, or a custom list of fields.
  struct FormatStyle {
    enum class Kind { shortStyle, medium, longStyle, full, custom };
    Kind kind;
    std::vector<Field> components;  // custom only

    static FormatStyle custom(std::vector<Field> components) {
      return {Kind::custom, std::move(components)};
    }
  };
  static inline const FormatStyle shortStyle{FormatStyle::Kind::shortStyle, {}};
  static inline const FormatStyle medium{FormatStyle::Kind::medium, {}};
  static inline const FormatStyle longStyle{FormatStyle::Kind::longStyle, {}};
  static inline const FormatStyle full{FormatStyle::Kind::full, {}};

  OptionalText houseNumber;
  OptionalText street;
  OptionalText neighborhood;
  OptionalText locality;
  OptionalText postcode;
  OptionalText place;
  OptionalText district;
  OptionalText region;
  OptionalText country;

  static Address empty() { return {}; }
  // Absent and empty core texts become absent fields.
  static Address fromCore(const lumora::search::SearchAddress& core);

  const OptionalText& field(Field field) const;
  std::optional<std::string> formattedAddress(const FormatStyle& style) const;
  lumora::host::PostalAddress postalAddress() const;

  bool operator==(const Address& other) const;
};

// The fields a style selects, in order; `medium` adds the region for the
// United States.
std::vector<Address::Field> selectedFields(const Address::FormatStyle& style,
                                           const OptionalText& country);

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::Address> {
  static void encode(const Encoder& encoder, const LumoraSearch::Address& value);
  static LumoraSearch::Address decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::Address> {
  size_t operator()(const LumoraSearch::Address& address) const;
};
