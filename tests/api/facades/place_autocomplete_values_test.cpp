// The place-autocomplete values: the place-type filter, and suggestions and
// results built from real core answers (through the core link), with the
// builders' checks in their order.
#include "lumora/api/facades/place_autocomplete_values.hpp"

#include <gtest/gtest.h>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"

namespace LumoraSearch::PlaceAutocomplete {
namespace {

namespace core = lumora::search;

// Builds a core result with the fixed id "r.1" and the single name "Cafe Blue". Only the types and
// the center vary, so each case below differs from the others in just those two inputs.
core::SearchResult coreResult(std::vector<core::ResultType> types,
                              std::optional<core::Point> center) {
  core::SearchResult result;
  result.id = "r.1";
  result.types = std::move(types);
  result.names = {"Cafe Blue"};
  result.center = center;
  return result;
}

// The one result of a core answer whose request had a proximity point.
std::shared_ptr<const CoreSearchResponseProtocol> answer(core::SearchResult result) {
  core::SearchResponse response;
  response.request.query = "cafe";
  // The request carries a proximity point so that the street case can check that no distance is
  // derived from it.
  response.request.options.proximity = core::Point{13.0, 52.0};
  response.results = std::vector{std::move(result)};
  return wrapCoreResponse(std::move(response));
}

// Wraps the result in an answer first, because the builder reads both the wrapped result and the
// request that produced it.
lumora::common::Expected<Suggestion, Suggestion::Error> fromCore(core::SearchResult result) {
  const auto response = answer(std::move(result));
  return Suggestion::fromCoreResult(response->results()->front(), response->request());
}

TEST(PlaceAutocompleteValuesTest, PlaceTypesFilterByTheirQueryTypeAliasesIncluded) {
  const auto all = PlaceType::allTypes();
  // There are fourteen types in all. The last one is checked against the chome unit by hash below.
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all[0], PlaceType::POI());
  // City and place build equal place types. Either one stands for the same filter entry.
  EXPECT_EQ(PlaceType::administrativeUnit(AdministrativeUnit::city()),
            PlaceType::administrativeUnit(AdministrativeUnit::place()));
  EXPECT_NE(PlaceType::POI(), PlaceType::administrativeUnit(AdministrativeUnit::address()));
  EXPECT_EQ(std::hash<PlaceType>()(all[13]),
            std::hash<PlaceType>()(PlaceType::administrativeUnit(AdministrativeUnit::chome())));

  // Default options filter by every place type, giving one query type for each of the fourteen.
  EXPECT_EQ(Options().filterTypes().size(), 14u);
  const Options streets(
      {}, std::nullopt,
      {PlaceType::administrativeUnit(AdministrativeUnit::street()), PlaceType::POI()});
  // The query types come out in the order the place types were given, street before POI.
  EXPECT_EQ(streets.filterTypes(),
            (std::vector<SearchQueryType>{SearchQueryType::street, SearchQueryType::poi}));
}

TEST(PlaceAutocompleteValuesTest, CoreResultsNeedAResultTypeFirstThenAValidCenter) {
  using Type = core::ResultType;
  const core::Point berlin{13.4, 52.5};
  // Each case gives the core types, the center and the expected error; no error means the build
  // must succeed.
  const struct {
    std::vector<Type> types;
    std::optional<core::Point> center;
    std::optional<Suggestion::Error> error;
  } cases[] = {
      {{Type::Poi}, berlin, std::nullopt},
      {{Type::Street, Type::Address}, berlin, std::nullopt},
      {{Type::Poi, Type::Street}, berlin, Suggestion::Error::invalidResultType},
      {{Type::Category}, core::Point{0, 91}, Suggestion::Error::invalidResultType},
      {{Type::Poi}, core::Point{13.4, 91}, Suggestion::Error::invalidCoordinates},
      {{Type::Poi}, core::Point{181, 52.5}, Suggestion::Error::invalidCoordinates},
      {{Type::Poi}, std::nullopt, Suggestion::Error::invalidCoordinates},
  };
  // The category with latitude 91 fails on its type rather than its center, so the type check runs
  // first. Mixed POI and street types are refused, while street with address builds. A latitude
  // past 90, a longitude past 180 and a missing center each fail on coordinates.
  for (const auto& c : cases) {
    const auto built = fromCore(coreResult(c.types, c.center));
    // The type count labels a failing case, since the cases have no names.
    EXPECT_EQ(built.hasValue(), !c.error) << c.types.size();
    // The error is compared only when the build failed and a failure was expected. A mismatch in
    // success has already been reported on the line above.
    if (!built && c.error) {
      EXPECT_EQ(built.error(), *c.error);
    }
  }

  auto nameless = coreResult({Type::Street, Type::Address}, berlin);
  // With its names cleared, the result still builds and gets an empty name.
  nameless.names.clear();
  const auto street = fromCore(nameless);
  ASSERT_TRUE(street);
  EXPECT_EQ(street->name(), "");
  // Both core types survive as address subtypes, in their original order.
  EXPECT_EQ(
      street->placeType().addressSubtypes(),
      (std::vector<SearchAddressType>{SearchAddressType::street, SearchAddressType::address}));
  EXPECT_EQ(street->distance(), std::nullopt);  // none computed from the proximity
  EXPECT_TRUE(street->categories().empty());
  EXPECT_TRUE(street->routablePoints().empty());
}

TEST(PlaceAutocompleteValuesTest, OnlyServerResultsBecomeSuggestionsAndResultsAlwaysHaveAnAddress) {
  const auto response = answer(coreResult({core::ResultType::Poi}, core::Point{13.4, 52.5}));
  // The server result wraps the same answer together with its one result.
  std::shared_ptr<const SearchResult> server =
      ServerSearchResult::make({response, response->results()->front()});
  ASSERT_TRUE(server);
  const auto suggestion = Suggestion::fromSearchResult(server);
  ASSERT_TRUE(suggestion);
  // The core point is longitude then latitude, while this coordinate is latitude first: {13.4,
  // 52.5} becomes {52.5, 13.4}.
  EXPECT_EQ(suggestion->coordinate(), (Coordinate{52.5, 13.4}));
  EXPECT_TRUE(suggestion->placeType().isPOI());

  // The result takes its name from the core result. It gets an address even though the core result
  // was built without one, and every other optional field stays empty.
  const auto result = makeResult(*suggestion, *server);
  EXPECT_EQ(result.name, "Cafe Blue");
  EXPECT_TRUE(result.address);
  EXPECT_FALSE(result.phone || result.website || result.reviewCount || result.averageRating ||
               result.openHours || result.primaryImage || result.otherImages);

  // Anything but a server result, a history record for one, is of the
  // wrong type.
  const auto record = Suggestion::fromSearchResult(std::make_shared<HistoryRecord>(
      HistoryRecord::HistoryType::result, *server, lumora::host::Date()));
  // The history record holds the same server result, yet it is still refused.
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), Suggestion::Error::invalidResultType);
}

}  // namespace
}  // namespace LumoraSearch::PlaceAutocomplete
