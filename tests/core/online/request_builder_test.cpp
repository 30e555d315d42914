/*
 * Tests how RequestBuilder turns SearchOptions, ReverseGeoOptions, RequestOptions and category
 * options into a query-string suffix and, for Omni routes, a JSON body, and checks the entry
 * lifecycle of SearchRequestsRegistry. Every parameter appears as "&name=value", in an order the
 * builder fixes whatever order the options were set in. Values are percent-encoded so they cannot
 * add parameters, and numbers are printed with six decimals. A separate test shows that this
 * number format holds under a decimal-comma LC_NUMERIC locale.
 */
#include <gtest/gtest.h>

#include <clocale>

#include <nlohmann/json.hpp>

#include "lumora/core/online/request_builder.hpp"
#include "lumora/core/online/search_requests_registry.hpp"

namespace lumora::search {
namespace {

// Options are set as types, then language, then countries, yet the output lists country, language,
// types: the builder emits in its own order and joins list values with commas.
TEST(RequestBuilder, ForwardParametersInFixedOrder) {
  SearchOptions options;
  options.types = std::vector{QueryType::Poi, QueryType::Address};
  options.language = std::vector<std::string>{"en"};
  options.countries = std::vector<std::string>{"us", "ca"};
  EXPECT_EQ(RequestBuilder(options, ApiType::Omni).params(),
            "&country=us,ca&language=en&types=poi,address");
}

// Each case changes a default SearchOptions and expects the exact suffix for ApiType::Geocoding,
// so an empty expectation means the option writes nothing for this API.
TEST(RequestBuilder, ForwardParameterValues) {
  struct Case {
    std::function<void(SearchOptions&)> set;
    std::string params;
  };
  const std::vector<Case> cases = {
      {[](auto& o) {
         // The bbox prints as its two corners, min then max, each lon before lat, with six
         // decimals each.
         o.bbox = LonLatBBox{{13.1, 52.3}, {13.7, 52.7}};
       },
       "&bbox=13.100000,52.300000,13.700000,52.700000"},
      {[](auto& o) { o.fuzzyMatch = false; }, "&fuzzyMatch=false"},
      {[](auto& o) { o.countries = std::vector<std::string>{}; }, "&country="},
      {[](auto& o) { o.etaType = "navigation"; }, ""},
      {[](auto& o) {
         // etaType alone writes nothing (the case before), but together with navProfile both
         // appear, navigation_profile first.
         o.navProfile = "driving";
         o.etaType = "navigation";
       },
       "&navigation_profile=driving&eta_type=navigation"},
      {[](auto& o) { o.sarType = "isochrone"; }, ""},
      {[](auto& o) {
         // A QueryType outside the named values converts to an empty name, which leaves an empty
         // slot between the commas instead of being dropped.
         o.types = std::vector{QueryType::Poi, static_cast<QueryType>(12), QueryType::Street};
       },
       "&types=poi,,street"},
      {[](auto& o) {
         // proximity and limit write nothing through this constructor; getSearchUrl writes them
         // from RequestOptions (see the per-request test). ignoreUR writes nothing at all.
         o.proximity = Point{1, 2};
         o.limit = 3;
         o.ignoreUR = true;
       },
       ""},
      // Values cannot add or override parameters.
      {[](auto& o) { o.language = std::vector<std::string>{"en&access_token=x"}; },
       "&language=en%26access_token%3dx"},
      {[](auto& o) { o.navProfile = "a b/c?"; }, "&navigation_profile=a%20b%2fc%3f"},
      {[](auto& o) {
         // addonAPI entries become extra parameters under their own key, and commas in the value
         // stay unescaped.
         o.addonAPI = std::unordered_map<std::string, std::string>{{"poi_category", "cafe,bar"}};
       },
       "&poi_category=cafe,bar"},
      {[](auto& o) {
         // The access_token and session_token keys are dropped whole; other keys and values are
         // percent-encoded byte by byte in lowercase hex, so '=' and '&' inside a key cannot split
         // the parameter.
         o.addonAPI = std::unordered_map<std::string, std::string>{
             {"access_token", "stolen"}, {"session_token", "s"}, {"x=1&y", "\xc3\xa9"}};
       },
       "&x%3d1%26y=%c3%a9"},
  };
  // Each case starts from fresh options, so one case's setting cannot leak into the next.
  for (const auto& c : cases) {
    SearchOptions options;
    c.set(options);
    EXPECT_EQ(RequestBuilder(options, ApiType::Geocoding).params(), c.params);
  }
}

// For Omni, the route is written as a polyline6 string into a JSON body together with
// route_geometry, leaving only sar_type in the query; Lookout has no body and puts the same
// polyline into the query, where '{' and '@' are percent-encoded.
TEST(RequestBuilder, RouteGoesToTheBodyExceptForLookout) {
  SearchOptions options;
  options.route = std::vector<Point>{{-120.2, 38.5}, {-120.95, 40.7}};
  options.sarType = "isochrone";
  RequestBuilder omni(options, ApiType::Omni);
  EXPECT_EQ(omni.params(), "&sar_type=isochrone");
  ASSERT_TRUE(omni.body());
  // The body's bytes are copied into a string so that the exact JSON, key order included, can be
  // compared.
  const std::string body(omni.body()->begin(), omni.body()->end());
  EXPECT_EQ(body, R"({"route":"_izlhA~rlgdF_{geC~ywl@","route_geometry":"polyline6"})");

  RequestBuilder lookout(options, ApiType::Lookout);
  EXPECT_FALSE(lookout.body());
  EXPECT_EQ(lookout.params(),
            "&route=_izlhA~rlgdF_%7bgeC~ywl%40&route_geometry=polyline6&sar_type=isochrone");
}

// Reverse options emit country, limit and reverseMode in that order, and the cast value 5 writes
// no reverseMode parameter at all.
TEST(RequestBuilder, ReversePerRequestAndCategoryParameters) {
  ReverseGeoOptions reverse;
  reverse.reverseMode = ReverseMode::Score;
  reverse.limit = 2;
  reverse.countries = std::vector<std::string>{"de"};
  EXPECT_EQ(RequestBuilder(reverse).params(), "&country=de&limit=2&reverseMode=score");
  reverse.reverseMode = static_cast<ReverseMode>(5);
  EXPECT_EQ(RequestBuilder(reverse).params(), "&country=de&limit=2");

  RequestOptions request;
  // A default RequestOptions writes nothing.
  EXPECT_EQ(RequestBuilder::getSearchUrl(request), "");
  request.options.proximity = Point{13.4, 52.5};
  request.options.limit = 5;
  request.options.timeDeviation = 1.5;
  // getSearchUrl writes proximity as lon,lat, then limit, then time_deviation, with six decimals
  // for the doubles.
  EXPECT_EQ(RequestBuilder::getSearchUrl(request),
            "&proximity=13.400000,52.500000&limit=5&time_deviation=1.500000");

  // The second field is an optional limit: nullopt leaves it out, while an empty language is still
  // written as "&language=".
  EXPECT_EQ(RequestBuilder::getCategoriesUrl({"de", std::nullopt}), "&language=de");
  EXPECT_EQ(RequestBuilder::getCategoriesUrl({"", 4}), "&language=&limit=4");
  // This empty name is the source of the empty slot in the types list above.
  EXPECT_EQ(queryType2string(static_cast<QueryType>(12)), "");
}

// Number formatting must not follow LC_NUMERIC: under a decimal-comma locale, the bbox and the
// getSearchUrl doubles still use '.'.
TEST(RequestBuilder, NumbersKeepTheirDecimalPointUnderADecimalCommaLocale) {
  // The name is copied into a std::string because the pointer setlocale returns may be overwritten
  // by the next setlocale call.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // The test needs the de_DE.UTF-8 locale to be installed on the machine; without it, this
  // assertion fails with the message shown.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/setup makes it";
  SearchOptions options;
  options.bbox = LonLatBBox{{13.1, 52.3}, {13.7, 52.7}};
  RequestOptions request;
  request.options.proximity = Point{-0.5, 51.25};
  request.options.timeDeviation = 2.5;
  const std::string params = RequestBuilder(options, ApiType::Omni).params();
  const std::string perRequest = RequestBuilder::getSearchUrl(request);
  // The saved locale is restored as soon as both strings are built, before any check runs, so
  // later tests run under it whatever the results.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(params, "&bbox=13.100000,52.300000,13.700000,52.700000");
  EXPECT_EQ(perRequest, "&proximity=-0.500000,51.250000&time_deviation=2.500000");
}

// After a second add for id 1, getHttpRequestId(1) is still empty. assignHttpRequestId for an id
// never added creates no entry, and remove returns true only for the first removal.
TEST(SearchRequestsRegistry, EntriesLiveFromAddUntilRemove) {
  SearchRequestsRegistry registry;
  registry.add(1);
  registry.add(1, 99);
  EXPECT_EQ(registry.getHttpRequestId(1), std::nullopt);
  registry.assignHttpRequestId(1, 7);
  registry.assignHttpRequestId(2, 8);
  EXPECT_EQ(registry.getHttpRequestId(1), 7u);
  EXPECT_FALSE(registry.contains(2));
  EXPECT_TRUE(registry.remove(1));
  EXPECT_FALSE(registry.remove(1));
  EXPECT_FALSE(registry.contains(1));
  EXPECT_EQ(registry.getHttpRequestId(1), std::nullopt);
}

}  // namespace
}  // namespace lumora::search
