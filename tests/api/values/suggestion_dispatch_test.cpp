// Core results become the public suggestion or result their types and
// center call for, with each kind's fields filled from the core record.
#include <gtest/gtest.h>

#include "lumora/api/values/core_backed_suggestion.hpp"
#include "lumora/api/values/search_response_info.hpp"
#include "tests/api/values/core_answer_builder.hpp"

namespace LumoraSearch {
namespace {

using test::convert;
using test::coreResponse;
using test::coreResult;
using T = lumora::search::ResultType;
using lumora::search::Point;

// Labels the concrete suggestion class a conversion produced. The value nothing stands for an
// empty suggestion list, so the table below can state the expected class as a plain value.
enum class Made { nothing, query, category, placeholder, serverResult, resultSuggestion };

// Probes with dynamic_cast in a fixed order and returns resultSuggestion for any non-null
// suggestion that matches none of the four casts, so that label also covers every unlisted
// subclass.
Made kindOf(const std::shared_ptr<SearchSuggestion>& suggestion) {
  if (!suggestion) return Made::nothing;
  if (dynamic_cast<SearchQuerySuggestionImpl*>(suggestion.get())) return Made::query;
  if (dynamic_cast<SearchCategorySuggestionImpl*>(suggestion.get())) return Made::category;
  if (dynamic_cast<ExternalRecordPlaceholder*>(suggestion.get())) return Made::placeholder;
  if (dynamic_cast<ServerSearchResult*>(suggestion.get())) return Made::serverResult;
  return Made::resultSuggestion;
}

// One row of the dispatch table. It gives the core types and whether the core record gets a center
// or a layer, against the expected class and, when one is made, its suggestion type.
struct DispatchCase {
  const char* name;
  std::vector<T> types;
  bool withCenter;
  bool withLayer;
  Made made;
  // Left empty for rows that expect nothing, which also skips the type and name checks in the
  // loop.
  std::optional<SearchSuggestType> suggestionType;
};

TEST(SuggestionDispatchTest, TypesAndCenterPickTheKind) {
  // Shorthand for the address suggestion type built from a list of address subtypes.
  const auto address = [](std::vector<SearchAddressType> subtypes) {
    return SearchSuggestType::address(std::move(subtypes));
  };
  // A lone query or category gives its own kind, with or without a center, and a user record needs
  // a layer. POI and address-only types give a server result with a center and a result suggestion
  // without one. Mixed kinds, brand, or an unknown type give nothing. Address subtypes keep their
  // order and duplicates, and an empty type list still counts as an address.
  const std::vector<DispatchCase> cases = {
      {"query with center", {T::Query}, true, false, Made::query, SearchSuggestType::query()},
      {"category", {T::Category}, true, false, Made::category, SearchSuggestType::category()},
      {"user record", {T::UserRecord}, false, true, Made::placeholder, SearchSuggestType::POI()},
      {"user record without layer", {T::UserRecord}, false, false, Made::nothing, {}},
      {"poi with center", {T::Poi}, true, false, Made::serverResult, SearchSuggestType::POI()},
      {"poi without center",
       {T::Poi},
       false,
       false,
       Made::resultSuggestion,
       SearchSuggestType::POI()},
      {"street place",
       {T::Street, T::Place},
       false,
       false,
       Made::resultSuggestion,
       address({SearchAddressType::street, SearchAddressType::place})},
      {"repeated street",
       {T::Street, T::Street},
       true,
       false,
       Made::serverResult,
       address({SearchAddressType::street, SearchAddressType::street})},
      {"empty types with center", {}, true, false, Made::serverResult, address({})},
      {"empty types without center", {}, false, false, Made::resultSuggestion, address({})},
      {"every address kind",
       {T::Country, T::Region, T::Place, T::District, T::Locality, T::Neighborhood, T::Street,
        T::Address, T::Postcode, T::Block},
       true,
       false,
       Made::serverResult,
       address({SearchAddressType::country, SearchAddressType::region, SearchAddressType::place,
                SearchAddressType::district, SearchAddressType::locality,
                SearchAddressType::neighborhood, SearchAddressType::street,
                SearchAddressType::address, SearchAddressType::postcode,
                SearchAddressType::block})},
      {"poi address", {T::Poi, T::Address}, true, false, Made::nothing, {}},
      {"poi address no center", {T::Poi, T::Address}, false, false, Made::nothing, {}},
      {"brand", {T::Brand}, true, false, Made::nothing, {}},
      {"brand no center", {T::Brand}, false, false, Made::nothing, {}},
      {"poi query", {T::Poi, T::Query}, false, false, Made::nothing, {}},
      {"category poi", {T::Category, T::Poi}, true, false, Made::nothing, {}},
      {"street unknown", {T::Street, T::Unknown}, true, false, Made::nothing, {}},
      {"query without center as suggestion",
       {T::Query},
       false,
       false,
       Made::query,
       SearchSuggestType::query()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The core Point takes longitude first, as the proximity test below shows by swapping it into
    // Coordinate order.
    auto result =
        coreResult(c.types, c.withCenter ? std::optional(Point{2.35, 48.85}) : std::nullopt);
    // Only rows with withLayer set a layer, and for user records that alone decides between a
    // placeholder and no suggestion at all.
    if (c.withLayer) result.layer = "layer";
    const auto converted = convert(coreResponse({result}));
    // Only the first suggestion is checked, since each case converts a single core result.
    const auto suggestion = converted.suggestions.empty() ? nullptr : converted.suggestions.front();
    EXPECT_EQ(kindOf(suggestion), c.made);
    // A server result is listed both as the suggestion and in the resolved results, so exactly one
    // result is expected for that kind and none for every other.
    EXPECT_EQ(converted.results.size(), c.made == Made::serverResult ? 1u : 0u);
    // Type and name are compared only when a suggestion exists and the row names a type; rows
    // expecting nothing leave suggestionType empty.
    if (suggestion && c.suggestionType) {
      EXPECT_EQ(suggestion->suggestionType(), *c.suggestionType);
      EXPECT_EQ(suggestion->name(), "First name");
    }
  }
}

// With the names cleared no suggestion is made, for query, category and POI types alike and
// whether or not a center is given.
TEST(SuggestionDispatchTest, ResultWithoutNamesGivesNothing) {
  for (auto types : {std::vector{T::Query}, std::vector{T::Category}, std::vector{T::Poi}}) {
    for (bool center : {false, true}) {
      auto result = coreResult(types, center ? std::optional(Point{1, 2}) : std::nullopt);
      result.names.clear();
      EXPECT_TRUE(convert(coreResponse({result})).suggestions.empty());
    }
  }
}

TEST(SuggestionDispatchTest, ServerResultCarriesEveryField) {
  // fullCoreResult(3) fills the optional fields checked below. The index 3 reappears as the
  // "poi.3" id and as the server index.
  const auto converted = convert(coreResponse({test::fullCoreResult(3)}));
  ASSERT_EQ(converted.results.size(), 1u);
  const auto& result = *std::dynamic_pointer_cast<ServerSearchResult>(converted.results.front());
  EXPECT_EQ(result.id(), "poi.3");
  // Coordinate is latitude first, the reverse of the core Point order.
  EXPECT_EQ(result.coordinate(), (Coordinate{52.52, 13.4}));
  EXPECT_EQ(result.type(), SearchResultType::POI());
  EXPECT_EQ(result.accuracy(), SearchResultAccuracy::rooftop);
  EXPECT_EQ(result.matchingName(), "Cafe");
  EXPECT_EQ(result.iconName(), "cafe");
  EXPECT_EQ(result.serverIndex(), 3);
  EXPECT_EQ(result.distance(), 120.5);
  EXPECT_TRUE(result.batchResolveSupported());
  EXPECT_EQ(result.dataLayerIdentifier(), "LumoraServerAPIDataProvider");
  // The expected value is 3.5 minutes, that is 210 seconds.
  EXPECT_EQ(result.estimatedTime()->inSeconds(), 3.5 * 60);
  EXPECT_EQ(result.address()->street, "Unter den Linden");
  ASSERT_TRUE(result.routablePoints());
  EXPECT_EQ(result.routablePoints()->front(), (RoutablePoint{{52.521, 13.401}, "entrance"}));
  const auto& metadata = *result.metadata();
  EXPECT_EQ(metadata.primaryImage->sizes().size(), 2u);
  ASSERT_EQ(metadata.otherImages->size(), 1u);
  EXPECT_EQ(metadata.openHours->periods().size(), 2u);
  EXPECT_EQ(metadata.reviewCount, 42);
  // The placemark is built from the result coordinate alone.
  EXPECT_EQ(result.placemark(), lumora::host::Placemark{result.coordinate()});
  // The rebuilt request carries the query text and no proximity, since the response was built
  // without one.
  EXPECT_EQ(result.searchRequest(), SearchRequestOptions("caf", std::nullopt));
}

TEST(SuggestionDispatchTest, KindSpecificFields) {
  // Each of the three records sets an icon and a server index, so the checks below can show which
  // kind keeps which.
  auto query = coreResult({T::Query});
  query.icon = "icon";
  query.serverIndex = 4;
  auto category = coreResult({T::Category});
  category.icon = "icon";
  category.serverIndex = 5;
  auto suggestion = coreResult({T::Address});
  suggestion.icon = "pin";
  suggestion.serverIndex = 6;
  // These lists are empty rather than absent, and the address still comes out as nullopt.
  suggestion.addresses = std::vector<lumora::search::SearchAddress>{};
  suggestion.routablePoints = std::vector<lumora::search::RoutablePoint>{};
  const auto converted = convert(coreResponse({query, category, suggestion}));
  ASSERT_EQ(converted.suggestions.size(), 3u);
  // A query suggestion drops both icon and server index, even though its core record had them.
  EXPECT_EQ(converted.suggestions[0]->iconName(), std::nullopt);
  EXPECT_EQ(converted.suggestions[0]->serverIndex(), std::nullopt);
  // A category suggestion keeps the server index 5 but drops the icon.
  EXPECT_EQ(converted.suggestions[1]->iconName(), std::nullopt);
  EXPECT_EQ(converted.suggestions[1]->serverIndex(), 5);
  // An address-type result suggestion keeps both values from its record.
  EXPECT_EQ(converted.suggestions[2]->iconName(), "pin");
  EXPECT_EQ(converted.suggestions[2]->serverIndex(), 6);
  EXPECT_EQ(converted.suggestions[2]->address(), std::nullopt);
  // batchResolveSupported is false here, while the server result in the previous test reports
  // true.
  EXPECT_FALSE(converted.suggestions[2]->batchResolveSupported());
  const auto* resultSuggestion =
      dynamic_cast<SearchResultSuggestion*>(converted.suggestions[2].get());
  ASSERT_NE(resultSuggestion, nullptr);
  EXPECT_EQ(resultSuggestion->dataLayerIdentifier(), "LumoraServerAPIDataProvider");
  // Every suggestion of an answer shares the answer, each with its own result.
  const auto* a = dynamic_cast<CoreResponseProvider*>(converted.suggestions[0].get());
  const auto* b = dynamic_cast<CoreResponseProvider*>(converted.suggestions[1].get());
  EXPECT_EQ(a->originalResponse().coreResponse, b->originalResponse().coreResponse);
  EXPECT_NE(a->originalResponse().coreResult, b->originalResponse().coreResult);
}

TEST(SuggestionDispatchTest, DistanceFallsBackToProximityForServerResultsOnly) {
  // Only this record has a center. The proximity {13.4, 52.53} has the same longitude and sits
  // 0.01 degree of latitude north of it.
  auto near = coreResult({T::Poi}, Point{13.4, 52.52});
  auto asSuggestion = coreResult({T::Poi});
  const auto withProximity = convert(coreResponse({near, asSuggestion}, Point{13.4, 52.53}));
  ASSERT_EQ(withProximity.suggestions.size(), 2u);
  EXPECT_NEAR(*withProximity.suggestions[0]->distance(), 1112, 2);  // 0.01 degree of latitude
  // The centerless record becomes a result suggestion, which gets no distance even though the
  // response has a proximity.
  EXPECT_EQ(withProximity.suggestions[1]->distance(), std::nullopt);
  // The response proximity reappears in the request, with its two values swapped into Coordinate
  // order.
  EXPECT_EQ(withProximity.suggestions[0]->searchRequest().proximity(), (Coordinate{52.53, 13.4}));
  // The same centered record, in a response without proximity, has no distance at all.
  EXPECT_EQ(convert(coreResponse({near})).suggestions[0]->distance(), std::nullopt);
}

TEST(SuggestionDispatchTest, PlaceholderTakesRecordIdLayerAndIcons) {
  struct Case {
    const char* layer;
    std::optional<std::string> userRecordID;
    std::optional<std::string> icon;
    std::string expectedId;
    std::optional<std::string> expectedIcon;
  };
  // The two local-provider layers force their own icon names whatever the record carries, and any
  // other layer keeps the record icon. The layer match is case-sensitive: the lowercase history
  // layer keeps the absent icon. Without a user record id the expected id is "id-1" instead.
  const std::vector<Case> cases = {
      {"com.lumora.search.localProvider.HistoryRecord", "rec-1", "star", "rec-1", "history icon"},
      {"com.lumora.search.localProvider.FavoriteRecord", std::nullopt, "star", "id-1",
       "favorite icon"},
      {"com.example.custom", "rec-2", "star", "rec-2", "star"},
      {"com.lumora.search.localProvider.historyrecord", "rec-3", std::nullopt, "rec-3",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    auto result = coreResult({T::UserRecord});
    result.layer = c.layer;
    result.userRecordID = c.userRecordID;
    result.icon = c.icon;
    // This text is set only to show it is ignored; the description is built from the address list.
    result.descrAddress = "not used";
    lumora::search::SearchAddress address;
    address.houseNumber = "5";
    address.street = "Main St";
    address.place = "Springfield";
    address.region = "IL";
    address.country = "USA";
    result.addresses = std::vector{address};
    const auto converted = convert(coreResponse({result}));
    ASSERT_EQ(converted.suggestions.size(), 1u);
    const auto& placeholder = dynamic_cast<ExternalRecordPlaceholder&>(*converted.suggestions[0]);
    EXPECT_EQ(placeholder.id(), c.expectedId);
    EXPECT_EQ(placeholder.iconName(), c.expectedIcon);
    EXPECT_EQ(placeholder.dataLayerIdentifier(), c.layer);
    // The description follows the medium style: number and street, then the place, then the region
    // because the country is "USA". The country itself is left out.
    EXPECT_EQ(placeholder.descriptionText(), "5 Main St, Springfield, IL");
  }
}

TEST(SuggestionDispatchTest, ResponseInfoRebuildsTheRequestOptions) {
  auto response = coreResponse({});
  // The core request asks for the Brand query type, which the public options expose as the poi
  // filter type; the limit is copied unchanged.
  response.request.options.limit = 7;
  response.request.options.types = std::vector{lumora::search::QueryType::Brand};
  // No suggestion is passed in, and the info hands the null back.
  const SearchResponseInfo info(wrapCoreResponse(response), nullptr);
  EXPECT_EQ(info.options().limit, 7);
  EXPECT_EQ(info.options().filterTypes, std::vector{SearchQueryType::poi});
  EXPECT_EQ(info.suggestion(), nullptr);
}

}  // namespace
}  // namespace LumoraSearch
