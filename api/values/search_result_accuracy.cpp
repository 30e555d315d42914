/*
 * Maps the accuracy enum to and from its raw text through the shared seven-entry table, and
 * converts a core accuracy by case meaning. It also plugs the raw-text coding into the host
 * encoder. The table is indexed by the enum's numeric value, so its order must follow the enum's
 * declaration order.
 */
#include "lumora/api/values/search_result_accuracy.hpp"

#include "lumora/api/values/raw_text_enum.hpp"

namespace LumoraSearch {

std::string_view rawValue(SearchResultAccuracy accuracy) {
  // Precondition: accuracy is one of the seven declared cases, because its number indexes the
  // table directly; for example, parcel is 3 and gives "parcel".
  return kSearchResultAccuracyRawValues[static_cast<size_t>(accuracy)];
}

std::optional<SearchResultAccuracy> searchResultAccuracyFromRawValue(std::string_view text) {
  return caseFromRawText<SearchResultAccuracy>(kSearchResultAccuracyRawValues, text);
}

std::optional<SearchResultAccuracy> searchResultAccuracyFromCore(
    lumora::search::ResultAccuracy accuracy) {
  using lumora::search::ResultAccuracy;
  // Maps by case name, so the core and public cases may be numbered differently.
  switch (accuracy) {
    case ResultAccuracy::Point:
      return SearchResultAccuracy::point;
    case ResultAccuracy::Rooftop:
      return SearchResultAccuracy::rooftop;
    case ResultAccuracy::Parcel:
      return SearchResultAccuracy::parcel;
    case ResultAccuracy::Interpolated:
      return SearchResultAccuracy::interpolated;
    case ResultAccuracy::Intersection:
      return SearchResultAccuracy::intersection;
    case ResultAccuracy::Approximate:
      return SearchResultAccuracy::approximate;
    case ResultAccuracy::Street:
      return SearchResultAccuracy::street;
  }
  // Reached only for a core value outside the seven listed cases, such as one cast from an
  // unlisted number.
  return std::nullopt;
}

}  // namespace LumoraSearch

using LumoraSearch::SearchResultAccuracy;

void lumora::host::Coding<SearchResultAccuracy>::encode(const Encoder& encoder,
                                                        SearchResultAccuracy value) {
  // The 7 must match the table's length.
  LumoraSearch::RawTextCoding<SearchResultAccuracy, 7>::encode(
      encoder, value, LumoraSearch::kSearchResultAccuracyRawValues);
}

SearchResultAccuracy lumora::host::Coding<SearchResultAccuracy>::decode(const Decoder& decoder) {
  return LumoraSearch::RawTextCoding<SearchResultAccuracy, 7>::decode(
      decoder, LumoraSearch::kSearchResultAccuracyRawValues, "SearchResultAccuracy");
}
