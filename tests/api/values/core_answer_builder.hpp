// Core results and answers as the public-value tests and the benchmark need
// them, wrapped the way engines receive them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/values/search_response.hpp"
#include "lumora/model/search_response.hpp"

namespace LumoraSearch::test {

namespace core = lumora::search;

// A minimal core result with the fixed id id-1, two names, the given types and an optional center.
// Every other field keeps its default.
inline core::SearchResult coreResult(std::vector<core::ResultType> types,
                                     std::optional<core::Point> center = std::nullopt) {
  core::SearchResult result;
  result.id = "id-1";
  result.types = std::move(types);
  result.names = {"First name", "Second name"};
  result.center = center;
  return result;
}

// A result with every field set, as a rich answer of the service carries it.
inline core::SearchResult fullCoreResult(size_t index) {
  // Core points are longitude then latitude, so the center is 13.4, 52.52. The index then makes
  // the id, name, house number, description and server index distinct for each result.
  core::SearchResult result = coreResult({core::ResultType::Poi}, core::Point{13.4, 52.52});
  result.id = "poi." + std::to_string(index);
  result.names = {"Caf\u00e9 " + std::to_string(index)};
  result.languages = {"de"};
  core::SearchAddress address;
  address.houseNumber = std::to_string(index);
  address.street = "Unter den Linden";
  address.postcode = "10117";
  address.place = "Berlin";
  address.region = "Berlin";
  address.country = "Germany";
  result.addresses = std::vector{address};
  result.descrAddress = "Unter den Linden " + std::to_string(index) + ", 10117 Berlin";
  result.matchingName = "Cafe";
  result.distance = 120.5;
  result.eta = 3.5;
  result.accuracy = core::ResultAccuracy::Rooftop;
  result.routablePoints = std::vector<core::RoutablePoint>{{{13.401, 52.521}, "entrance"}};
  result.categories = std::vector<std::string>{"cafe", "food"};
  result.icon = "cafe";
  core::ResultMetadata metadata;
  metadata.reviewCount = 42;
  metadata.phone = "+49 30 1234567";
  metadata.website = "https://example.com/cafe";
  metadata.avRating = 4.5;
  metadata.openHours =
      core::OpenHours{core::OpenMode::Scheduled, {{0, 8, 0, 0, 18, 0}, {5, 9, 30, 5, 14, 0}}};
  metadata.primaryPhoto = std::vector<core::ImageInfo>{{"https://example.com/s.jpg", 64, 64},
                                                       {"https://example.com/l.jpg", 640, 480}};
  metadata.otherPhoto = std::vector<core::ImageInfo>{{"https://example.com/o.jpg", 320, 240}};
  // The raw data map sits beside the typed fields, and the phone number appears in both.
  metadata.data = {{"iso_3166_1", "DE"}, {"iso_3166_2", "DE-BE"}, {"phone", "+49 30 1234567"}};
  result.metadata = metadata;
  result.action = core::SuggestAction{"retrieve", "/x", std::nullopt, std::nullopt, true};
  // The index is narrowed to 32 bits, so it must stay small enough to fit.
  result.serverIndex = static_cast<uint32_t>(index);
  return result;
}

inline core::SearchResponse coreResponse(std::vector<core::SearchResult> results,
                                         std::optional<core::Point> proximity = std::nullopt) {
  core::SearchResponse response;
  // The query and response id are fixed. Proximity reaches the request options only when it is
  // given.
  response.request.query = "caf";
  response.request.options.proximity = proximity;
  response.results = std::move(results);
  response.responseUUID = "uuid-1";
  return response;
}

// The suggestions of an answer, in order, and the results they appended.
struct Converted {
  std::vector<std::shared_ptr<SearchSuggestion>> suggestions;
  std::vector<std::shared_ptr<SearchResult>> results;
};

inline Converted convert(core::SearchResponse response) {
  // The response is wrapped the way engines receive it, and suggestions are built against the
  // wrapped copy.
  const SearchResponse wrapped(wrapCoreResponse(std::move(response)));
  Converted converted;
  const auto results = wrapped.coreResponse->results();
  // results() is read through value() with no check, so the core response must hold results.
  for (const auto& result : results.value()) {
    // makeSuggestion may give nothing, and such results are skipped. The shared results vector
    // lets each call append the results it produces.
    if (auto suggestion = SearchResponse::makeSuggestion(result, wrapped, converted.results)) {
      converted.suggestions.push_back(std::move(suggestion));
    }
  }
  return converted;
}

}  // namespace LumoraSearch::test
