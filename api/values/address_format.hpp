// The one-line formatting and the postal form that addresses and address
// components share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/postal_address.hpp"

namespace LumoraSearch {

using OptionalText = std::optional<std::string>;

// The selected texts, absent and empty ones dropped, joined with ", "; a
// house number that leads (first selector and present) is followed by a
// blank instead. Nothing when no text is left.
std::optional<std::string> formatSelected(const std::vector<const OptionalText*>& selected,
                                          bool firstSelectorIsHouseNumber);

// Whole text, lower-cased, is "united states of america" or "usa".
bool isUnitedStates(const OptionalText& country);

lumora::host::PostalAddress makePostalAddress(
    const OptionalText& houseNumber, const OptionalText& street, const OptionalText& neighborhood,
    const OptionalText& postcode, const OptionalText& country, const OptionalText& region,
    const OptionalText& place);

}  // namespace LumoraSearch
