/*
 * Builds reverse-geocoding options, filling in the default language list, and copies them into the
 * core's options struct.
 */
#include "lumora/api/values/reverse_geocoding_options.hpp"

#include "lumora/api/values/language.hpp"
#include "lumora/api/values/search_options.hpp"

namespace LumoraSearch {

// languages always holds a value after construction. An absent list becomes
// defaultLanguageCodes(), while an empty supplied list stays empty.
ReverseGeocodingOptions::ReverseGeocodingOptions(Coordinate point, std::optional<Mode> mode,
                                                 std::optional<int64_t> limit,
                                                 std::optional<std::vector<SearchQueryType>> types,
                                                 std::optional<std::vector<std::string>> countries,
                                                 std::optional<std::vector<std::string>> languages)
    : point(point),
      mode(mode),
      limit(limit),
      types(std::move(types)),
      countries(std::move(countries)),
      languages(languages ? std::move(*languages) : defaultLanguageCodes()) {}

std::optional<ReverseGeocodingOptions::Mode> ReverseGeocodingOptions::modeFromRawValue(
    int64_t rawValue) {
  // The raw values match Mode's explicit enumerator numbers, which toCore also casts directly into
  // the core's reverse mode.
  if (rawValue == 0) return Mode::distance;
  if (rawValue == 1) return Mode::score;
  return std::nullopt;
}

lumora::search::ReverseGeoOptions ReverseGeocodingOptions::toCore() const {
  lumora::search::ReverseGeoOptions core;
  core.point = toCorePoint(point);
  // An absent mode leaves the core's reverseMode as default-constructed.
  if (mode) core.reverseMode = static_cast<lumora::search::ReverseMode>(*mode);
  // Countries and languages are copied, so toCore leaves these options unchanged and can be called
  // repeatedly.
  core.countries = countries;
  core.language = languages;
  core.limit = narrowLimit(limit, "limit");
  if (types) core.types = LumoraSearch::toCore(*types);
  return core;
}

}  // namespace LumoraSearch
