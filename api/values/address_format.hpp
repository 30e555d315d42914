// The one-line formatting and the postal form that addresses and address
// components share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/host/postal_address.hpp"

namespace LumoraSearch {

using OptionalText = std::optional<std::string>;

// The selected texts, absent and empty ones dropped, joined with ", "; a
// house number that leads (first selector and present) is followed by a
// blank instead. Nothing when no text is left.
std::optional<std::string> formatSelected(const std::vector<const OptionalText*>& selected,
                                          bool firstSelectorIsHouseNumber);

// Whole text, lower-cased, is "united states of america" or "usa".
bool isUnitedStates(const OptionalText& country);

// One of the nine texts that addresses and address components share, by the
// position of its `Field` (both list them first, in this order); positions
// past them give the country.
template <typename Value, typename Field>
const OptionalText& sharedAddressField(const Value& value, Field field) {
  static constexpr std::array<OptionalText Value::*, 9> kMembers = {
      &Value::houseNumber, &Value::street,   &Value::neighborhood,
      &Value::locality,    &Value::postcode, &Value::place,
      &Value::district,    &Value::region,   &Value::country};
  return value.*kMembers[std::min(static_cast<size_t>(field), kMembers.size() - 1)];
}

lumora::host::PostalAddress makePostalAddress(
    const OptionalText& houseNumber, const OptionalText& street, const OptionalText& neighborhood,
    const OptionalText& postcode, const OptionalText& country, const OptionalText& region,
    const OptionalText& place);

}  // namespace LumoraSearch
