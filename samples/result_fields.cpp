/*
 * Turns parts of suggestions and results into the texts both outputs print: a one-line address, a
 * type label, an optional coordinate and a UTC timestamp.
 */
#include "samples/result_fields.hpp"

#include <cmath>
#include <ctime>

namespace sample {

std::string addressLine(const std::optional<LumoraSearch::Address>& address) {
  if (!address) return {};
  return address->formattedAddress(LumoraSearch::Address::full).value_or("");
}

std::string typeText(const LumoraSearch::SearchSuggestType& type) {
  using Case = LumoraSearch::SearchSuggestType::Case;
  switch (type.kind()) {
    case Case::POI:
      return "poi";
    case Case::category:
      return "category";
    case Case::query:
      return "query";
    case Case::address:
      break;
  }
  // Only the address case reaches here; with the subtypes street and place it yields "address
  // (street, place)", and with none just "address".
  std::string text = "address";
  const auto subtypes =
      type.addressSubtypes().value_or(std::vector<LumoraSearch::SearchAddressType>{});
  for (size_t i = 0; i < subtypes.size(); ++i)
    text += (i == 0 ? " (" : ", ") + std::string(LumoraSearch::rawValue(subtypes[i]));
  return subtypes.empty() ? text : text + ")";
}

std::optional<LumoraSearch::Coordinate> coordinateOf(
    const LumoraSearch::SearchSuggestion& suggestion) {
  // Only a suggestion whose dynamic type is SearchResult carries a coordinate.
  if (const auto* result = dynamic_cast<const LumoraSearch::SearchResult*>(&suggestion))
    return result->coordinate();
  return std::nullopt;
}

std::string utcTimestamp(lumora::host::Date date) {
  // Fractions of a second are floored, so 1.9 seconds since 1970 prints as 1970-01-01T00:00:01Z.
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm parts{};
  char text[32];
  // A date gmtime_r cannot convert, or whose text does not fit the buffer, yields the placeholder
  // text.
  if (!gmtime_r(&seconds, &parts) ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) {
    return "(date out of range)";
  }
  return text;
}

}  // namespace sample
