/*
 * Implements the public address: conversion from the core address, field access by Field, one-line
 * formatting through the shared formatSelected, the postal form, equality, hashing and keyed
 * coding. Equality, hash, encode and decode all walk the nine fields in kAllFields order.
 */
#include "lumora/api/values/address.hpp"

#include <array>
#include <string_view>

#include "lumora/api/values/hashing.hpp"
#include "lumora/api/values/text_equivalence.hpp"

namespace LumoraSearch {
namespace {

using Field = Address::Field;

// Parallel to kAllFields: position i of each names the same field, so reordering one without the
// other would store each field under another field's key.
constexpr std::array<std::string_view, 9> kKeys = {"houseNumber", "street",   "neighborhood",
                                                   "locality",    "postcode", "place",
                                                   "district",    "region",   "country"};

constexpr std::array<Field, 9> kAllFields = {
    Field::houseNumber, Field::street,   Field::neighborhood, Field::locality, Field::postcode,
    Field::place,       Field::district, Field::region,       Field::country};

// Absent and empty texts both become absent, so an empty core text never shows up as a present
// field.
OptionalText nonEmpty(const OptionalText& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Decode writes through the read-only accessor this way; the address it is given is a local,
// non-const object.
OptionalText& mutableField(Address& address, Field field) {
  return const_cast<OptionalText&>(address.field(field));
}

}  // namespace

// For medium, country "USA" gives house number, street, place and region, while any other or
// absent country drops the region. A custom style's list is returned as given, order and repeats
// included; the return after the switch covers a kind outside the enum.
std::vector<Field> selectedFields(const Address::FormatStyle& style, const OptionalText& country) {
  using Kind = Address::FormatStyle::Kind;
  switch (style.kind) {
    case Kind::shortStyle:
      return {Field::houseNumber, Field::street};
    case Kind::medium:
      if (isUnitedStates(country)) {
        return {Field::houseNumber, Field::street, Field::place, Field::region};
      }
      return {Field::houseNumber, Field::street, Field::place};
    case Kind::longStyle:
      return {Field::houseNumber, Field::street,   Field::neighborhood, Field::locality,
              Field::place,       Field::district, Field::region,       Field::country};
    case Kind::full:
      return {Field::houseNumber, Field::street, Field::neighborhood, Field::locality, Field::place,
              Field::district,    Field::region, Field::country,      Field::postcode};
    case Kind::custom:
      return style.components;
  }
  return {};
}

Address Address::fromCore(const lumora::search::SearchAddress& core) {
  return {nonEmpty(core.houseNumber), nonEmpty(core.street),   nonEmpty(core.neighborhood),
          nonEmpty(core.locality),    nonEmpty(core.postcode), nonEmpty(core.place),
          nonEmpty(core.district),    nonEmpty(core.region),   nonEmpty(core.country)};
}

const OptionalText& Address::field(Field field) const {
  return sharedAddressField(*this, field);
}

std::optional<std::string> Address::formattedAddress(const FormatStyle& style) const {
  const auto fields = selectedFields(style, country);
  std::vector<const OptionalText*> selected;
  selected.reserve(fields.size());
  for (auto selector : fields)
    selected.push_back(&field(selector));
  // Telling formatSelected whether the house number leads lets it join it to the street with a
  // blank, e.g. "12 Main St, Springfield".
  return formatSelected(selected, !fields.empty() && fields.front() == Field::houseNumber);
}

lumora::host::PostalAddress Address::postalAddress() const {
  return makePostalAddress(houseNumber, street, neighborhood, postcode, country, region, place);
}

// Fields compare with optionalTextEqual, not ==; the hash below folds the same fields with
// textHash in the same order.
bool Address::operator==(const Address& other) const {
  for (auto selector : kAllFields) {
    if (!optionalTextEqual(field(selector), other.field(selector))) return false;
  }
  return true;
}

}  // namespace LumoraSearch

using LumoraSearch::Address;

size_t std::hash<Address>::operator()(const Address& address) const {
  size_t seed = 0;
  for (auto selector : LumoraSearch::kAllFields) {
    LumoraSearch::hashOptional(seed, address.field(selector), [](const std::string& text) {
      return LumoraSearch::textHash(text);
    });
  }
  return seed;
}

// Absent fields are left out of the encoding; decode reads each key with decodeIfPresent, so a
// missing key comes back as an absent field.
void lumora::host::Coding<Address>::encode(const Encoder& encoder, const Address& value) {
  auto keyed = encoder.keyed();
  for (size_t i = 0; i < LumoraSearch::kAllFields.size(); ++i)
    keyed.encodeIfPresent(LumoraSearch::kKeys[i], value.field(LumoraSearch::kAllFields[i]));
}

Address lumora::host::Coding<Address>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  Address address;
  for (size_t i = 0; i < LumoraSearch::kAllFields.size(); ++i) {
    LumoraSearch::mutableField(address, LumoraSearch::kAllFields[i]) =
        keyed.decodeIfPresent<std::string>(LumoraSearch::kKeys[i]);
  }
  return address;
}
