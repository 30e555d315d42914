// The fields the sample shows of a suggestion or a result, as texts.
#pragma once

#include <optional>
#include <string>

#include <lumora/api/values/search_suggestion.hpp>
#include <lumora/platform/host/date.hpp>

namespace sample {

// The address in one line, or "" when there is none.
std::string addressLine(const std::optional<LumoraSearch::Address>& address);

// "address (street, place)", "poi", "category" or "query".
std::string typeText(const LumoraSearch::SearchSuggestType& type);

// The coordinate of a suggestion that is a full result already.
std::optional<LumoraSearch::Coordinate> coordinateOf(
    const LumoraSearch::SearchSuggestion& suggestion);

// The date in UTC to the second: 2026-12-14T09:50:07Z.
std::string utcTimestamp(lumora::host::Date date);

}  // namespace sample
