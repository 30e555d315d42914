// The plain values that the task facades hand out: address-autofill options,
// typed address components, suggestions and results, the discover result and
// the place-autocomplete result.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/values/address_components.hpp"
#include "lumora/api/values/country.hpp"
#include "lumora/api/values/language.hpp"
#include "lumora/api/values/non_empty_array.hpp"
#include "lumora/api/values/routable_point.hpp"
#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch::AddressAutofill {

struct AddressComponent {
  enum class Kind {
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
  static constexpr std::array<std::string_view, 9> kKindRawValues = {
      "houseNumber", "street",   "neighborhood", "locality", "postcode",
      "place",       "district", "region",       "country"};

  Kind kind;
  std::string value;

  static std::optional<Kind> kindFromRawValue(std::string_view text);
  bool operator==(const AddressComponent& other) const;
};

// A suggestion of the address-autofill facade; the facade makes it.
struct Suggestion {
  std::string name;
  std::string formattedAddress;
  Coordinate coordinate;
  NonEmptyArray<AddressComponent> addressComponents;
};

// A selected suggestion: its four fields, unchanged.
struct Result {
  std::string name;
  std::string formattedAddress;
  Coordinate coordinate;
  NonEmptyArray<AddressComponent> addressComponents;

  static Result fromSuggestion(const Suggestion& suggestion) {
    return {suggestion.name, suggestion.formattedAddress, suggestion.coordinate,
            suggestion.addressComponents};
  }
};

struct Options {
  std::vector<Country> countries;
  Language language;

  // Without a language, the device's default at the time of the call.
  explicit Options(std::vector<Country> countries, std::optional<Language> language = std::nullopt)
      : countries(std::move(countries)),
        language(language ? *language : Language::defaultLanguage()) {}
};

}  // namespace LumoraSearch::AddressAutofill

namespace LumoraSearch::Discover {

using Address = AddressComponents;

struct Result {
  std::string name;
  AddressComponents address;
  Coordinate coordinate;
  std::optional<NonEmptyArray<RoutablePoint>> routablePoints;
  std::vector<std::string> categories;
  std::optional<std::string> dovuIcon;

  static Result fromSearchResult(const SearchResult& result);
};

}  // namespace LumoraSearch::Discover

namespace LumoraSearch::PlaceAutocomplete {

// A selected place, with the most used metadata fields flattened; the
// place-autocomplete facade fills it.
struct Result {
  std::string name;
  std::optional<std::string> description;
  SearchResultType type;
  Coordinate coordinate;
  std::optional<std::string> iconName;
  std::optional<double> distance;
  std::optional<lumora::host::DurationMeasurement> estimatedTime;
  std::vector<RoutablePoint> routablePoints;
  std::vector<std::string> categories;
  std::optional<AddressComponents> address;
  std::optional<std::string> phone;
  std::optional<lumora::host::Url> website;
  std::optional<int64_t> reviewCount;
  std::optional<double> averageRating;
  std::optional<OpenHours> openHours;
  std::optional<Image> primaryImage;
  std::optional<std::vector<Image>> otherImages;
};

}  // namespace LumoraSearch::PlaceAutocomplete

template <>
struct lumora::host::Coding<LumoraSearch::AddressAutofill::AddressComponent::Kind> {
  static void encode(const Encoder& encoder,
                     LumoraSearch::AddressAutofill::AddressComponent::Kind value);
  static LumoraSearch::AddressAutofill::AddressComponent::Kind decode(const Decoder& decoder);
};
