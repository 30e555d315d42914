/*
 * Formatting helpers shared by addresses and address components; shown treats a null pointer, an
 * absent text and an empty text alike as nothing to show.
 */
#include "lumora/api/values/address_format.hpp"

namespace LumoraSearch {
namespace {

bool shown(const OptionalText* text) {
  return text && *text && !(*text)->empty();
}

}  // namespace

std::optional<std::string> formatSelected(const std::vector<const OptionalText*>& selected,
                                          bool firstSelectorIsHouseNumber) {
  std::string line;
  size_t components = 0;
  const bool leadingHouseNumber =
      firstSelectorIsHouseNumber && !selected.empty() && shown(selected.front());
  for (const auto* text : selected) {
    if (!shown(text)) continue;
    // Example: house number "12", street "Main St" and place "Springfield" give "12 Main St,
    // Springfield". The blank is used only after the first shown text and only when that text is
    // the leading house number; with no house number, every separator is ", ".
    if (components > 0) line += (components == 1 && leadingHouseNumber) ? " " : ", ";
    line += **text;
    ++components;
  }
  if (components == 0) return std::nullopt;
  return line;
}

bool isUnitedStates(const OptionalText& country) {
  if (!country) return false;
  // Only ASCII letters lower-case into these two texts, so ASCII folding
  // decides as a full Unicode lower-casing would.
  std::string lowered = *country;
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "united states of america" || lowered == "usa";
}

lumora::host::PostalAddress makePostalAddress(
    const OptionalText& houseNumber, const OptionalText& street, const OptionalText& neighborhood,
    const OptionalText& postcode, const OptionalText& country, const OptionalText& region,
    const OptionalText& place) {
  lumora::host::PostalAddress postal;
  // House number and street join with a blank, "12" and "Main St" giving "12 Main St", and either
  // alone stands by itself; the other parts turn absent into an empty string and keep present
  // texts unchanged.
  if (shown(&houseNumber)) postal.street = *houseNumber;
  if (shown(&street)) {
    if (!postal.street.empty()) postal.street += " ";
    postal.street += *street;
  }
  postal.subLocality = neighborhood.value_or("");
  postal.postalCode = postcode.value_or("");
  postal.country = country.value_or("");
  postal.state = region.value_or("");
  postal.city = place.value_or("");
  return postal;
}

}  // namespace LumoraSearch
