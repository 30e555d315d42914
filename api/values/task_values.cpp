/*
 * Gives the task value types their behaviour: raw-text lookup and text-aware equality of address
 * components, and the conversion of a search result into a discover result. It also provides the
 * raw-text coding of component kinds.
 */
#include "lumora/api/values/task_values.hpp"

#include "lumora/api/values/raw_text_enum.hpp"
#include "lumora/api/values/text_equivalence.hpp"

namespace LumoraSearch::AddressAutofill {

std::optional<AddressComponent::Kind> AddressComponent::kindFromRawValue(std::string_view text) {
  return caseFromRawText<Kind>(kKindRawValues, text);
}

bool AddressComponent::operator==(const AddressComponent& other) const {
  // The value compares by canonical text, so composed and decomposed spellings of the same text
  // match.
  return kind == other.kind && textEqual(value, other.value);
}

}  // namespace LumoraSearch::AddressAutofill

namespace LumoraSearch::Discover {

Result Result::fromSearchResult(const SearchResult& result) {
  // Absent categories become an empty list; the fourth field, routable points, starts absent and
  // is set below.
  Result discovered{result.name(),
                    AddressComponents::fromSearchResult(result),
                    result.coordinate(),
                    std::nullopt,
                    result.categories().value_or(std::vector<std::string>{}),
                    result.iconName()};
  if (const auto& points = result.routablePoints()) {
    discovered.routablePoints = NonEmptyArray<RoutablePoint>::from(*points);
  }
  return discovered;
}

}  // namespace LumoraSearch::Discover

using Kind = LumoraSearch::AddressAutofill::AddressComponent::Kind;
using LumoraSearch::AddressAutofill::AddressComponent;

void lumora::host::Coding<Kind>::encode(const Encoder& encoder, Kind value) {
  // The 9 must match the length of kKindRawValues, whose order follows the enum's.
  LumoraSearch::RawTextCoding<Kind, 9>::encode(encoder, value, AddressComponent::kKindRawValues);
}

Kind lumora::host::Coding<Kind>::decode(const Decoder& decoder) {
  return LumoraSearch::RawTextCoding<Kind, 9>::decode(decoder, AddressComponent::kKindRawValues,
                                                      "Kind");
}
