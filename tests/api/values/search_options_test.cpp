// Search options: merge with an engine's defaults, the per-API adjustment
// with its log lines, conversion to the core record (numbers narrowed, never
// wrapped) and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumora/api/values/reverse_geocoding_options.hpp"
#include "lumora/api/values/search_options.hpp"
#include "lumora/platform/host/preferred_languages.hpp"
#include "tests/api/values/log_capture.hpp"

namespace LumoraSearch {
namespace {

using lumora::search::ApiType;
using Q = SearchQueryType;

class SearchOptionsTest : public ::testing::Test {
 protected:
  // Preferred languages of fr-CA make every defaulted language list come out as fr. TearDown
  // restores the process-wide setting.
  void SetUp() override {
    lumora::host::PreferredLanguages::set(std::vector<std::string>{"fr-CA"});
  }
  void TearDown() override { lumora::host::PreferredLanguages::set(std::nullopt); }

  // A two-point route whose deviation is given in seconds, with the isochrone SAR type.
  static RouteOptions route(double seconds) {
    return RouteOptions(std::make_shared<const Route>(std::vector<Coordinate>{{1, 2}, {3, 4}}),
                        seconds, RouteOptions::Deviation::SARType::isochrone);
  }
};

TEST_F(SearchOptionsTest, LanguagesDefaultOnlyWhenAbsent) {
  // The language default applies only when the argument is absent. An explicit empty list stays
  // empty, and the debounce defaults to 300.
  EXPECT_EQ(SearchOptions().languages, std::vector<std::string>{"fr"});
  EXPECT_EQ(SearchOptions(std::nullopt, std::vector<std::string>{}).languages,
            std::vector<std::string>{});
  EXPECT_EQ(ReverseGeocodingOptions({1, 2}).languages, std::vector<std::string>{"fr"});
  EXPECT_EQ(SearchOptions().defaultDebounce, 300);
}

TEST_F(SearchOptionsTest, MergeTakesTheCallsPresentValues) {
  // The arguments are countries, languages, limit and fuzzy match, as the merged values below
  // show.
  SearchOptions defaults(std::vector<std::string>{"de"}, std::vector<std::string>{"de"}, 5, true);
  defaults.filterTypes = std::vector{Q::poi};
  defaults.ignoreIndexableRecords = true;
  defaults.defaultDebounce = 50;
  SearchOptions call(std::nullopt, std::vector<std::string>{"en"});
  call.filterTypes = std::vector<Q>{};
  call.locale = lumora::host::Locale("it_IT");
  // Fields the call leaves absent take the engine's defaults: limit 5, countries de, fuzzy match
  // on. Present fields win, and an empty filter list counts as present. The ignore flag, the
  // locale and the debounce are taken from neither side: the result has false, no locale and 300,
  // even though the call sets a locale and the defaults set the other two.
  const auto merged = call.merged(defaults);
  EXPECT_EQ(merged.limit, 5);
  EXPECT_EQ(merged.countries, std::vector<std::string>{"de"});
  EXPECT_EQ(merged.fuzzyMatch, true);
  EXPECT_EQ(merged.languages, std::vector<std::string>{"en"});
  EXPECT_EQ(merged.filterTypes, std::vector<Q>{});
  EXPECT_FALSE(merged.ignoreIndexableRecords);
  EXPECT_EQ(merged.locale, std::nullopt);
  EXPECT_EQ(merged.defaultDebounce, 300);
  // Once the call sets its own limit, that value replaces the default of 5.
  call.limit = 20;
  EXPECT_EQ(call.merged(defaults).limit, 20);
}

TEST_F(SearchOptionsTest, AdjustmentPerApiFamily) {
  // Geocoding names both refused types in one line, in the order they appear in the request.
  const std::string geocodingTypes =
      "info:default >>> Geocoding API doesn't support following filter types: "
      "[LumoraSearch.SearchQueryType.street, LumoraSearch.SearchQueryType.category]";
  struct Case {
    const char* name;
    ApiType api;
    std::function<void(SearchOptions&)> given;
    std::function<void(SearchOptions&)> expected;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"geocoding types",
       ApiType::Geocoding,
       [](SearchOptions& o) {
         o.filterTypes = std::vector{Q::poi, Q::street, Q::category};
       },
       [](SearchOptions& o) { o.filterTypes = std::vector{Q::poi}; },
       {geocodingTypes}},
      {"geocoding street only",
       ApiType::Geocoding,
       [](SearchOptions& o) { o.filterTypes = std::vector{Q::street}; },
       [](SearchOptions& o) { o.filterTypes = std::vector<Q>{}; },
       {geocodingTypes}},
      {"geocoding poi only",
       ApiType::Geocoding,
       [](SearchOptions& o) { o.filterTypes = std::vector{Q::poi}; },
       [](SearchOptions& o) { o.filterTypes = std::vector{Q::poi}; },
       {}},
      {"geocoding limit 10",
       ApiType::Geocoding,
       [](SearchOptions& o) { o.limit = 10; },
       [](SearchOptions& o) { o.limit = 10; },
       {}},
      {"geocoding limit 11",
       ApiType::Geocoding,
       [](SearchOptions& o) { o.limit = 11; },
       [](SearchOptions& o) { o.limit = 10; },
       {"info:default >>> Geocoding API supports as maximum as 10 limit."}},
      {"geocoding limit -5",
       ApiType::Geocoding,
       [](SearchOptions& o) { o.limit = -5; },
       [](SearchOptions& o) { o.limit = -5; },
       {}},
      {"geocoding resets",
       ApiType::Geocoding,
       [](SearchOptions& o) {
         o.proximity = Coordinate{1, 2};
         o.origin = Coordinate{3, 4};
         o.navigationOptions = SearchNavigationOptions{SearchNavigationProfile::walking(),
                                                       SearchNavigationOptions::ETAType::none};
         o.routeOptions = route(60);
       },
       [](SearchOptions& o) {
         o.proximity = Coordinate{1, 2};
       },
       {"info:default >>> Geocoding API doesn't support navigation options",
        "info:default >>> Geocoding API doesn't support route options",
        "info:default >>> Geocoding API doesn't support proximity point. Please, use "
        "'proximity' instead."}},
      {"omni languages and fuzzy false",
       ApiType::Omni,
       [](SearchOptions& o) {
         o.languages = {"de", "en"};
         o.fuzzyMatch = false;
         o.limit = 50;
         o.origin = Coordinate{3, 4};
         o.filterTypes = std::vector{Q::category};
       },
       [](SearchOptions& o) {
         o.languages = {"de"};
         o.limit = 50;
         o.origin = Coordinate{3, 4};
         o.filterTypes = std::vector{Q::category};
       },
       {"info:default >>> Omni API doesn't support fuzzyMatch mode",
        "info:default >>> Omni API doesn't support multiple languages at once. Questra will use "
        "the first"}},
      {"omni empty languages",
       ApiType::Omni,
       [](SearchOptions& o) { o.languages = {}; },
       [](SearchOptions& o) { o.languages = {}; },
       {}},
      {"autofill",
       ApiType::Autofill,
       [](SearchOptions& o) {
         o.filterTypes = std::vector{Q::address, Q::category};
       },
       [](SearchOptions& o) { o.filterTypes = std::vector{Q::address}; },
       {"info:default >>> Autofill API doesn't support following filter types: "
        "[LumoraSearch.SearchQueryType.category]"}},
      {"lookout",
       ApiType::Lookout,
       [](SearchOptions& o) { o.limit = 50; },
       [](SearchOptions& o) { o.limit = 50; },
       {"warning:default >>> Lookout API is not supported yet."}},
      {"unknown family",
       static_cast<ApiType>(7),
       [](SearchOptions& o) { o.fuzzyMatch = true; },
       [](SearchOptions& o) { o.fuzzyMatch = true; },
       {"warning:default >>> Unexpected engine API Type: unknown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides start with explicit languages, so the comparison does not depend on the fixture's
    // fr default.
    SearchOptions given(std::nullopt, std::vector<std::string>{"en"});
    c.given(given);
    SearchOptions expected(std::nullopt, std::vector<std::string>{"en"});
    c.expected(expected);
    // The snapshot is taken before the capture starts, so lines logged by this conversion never
    // reach the checked log.
    const auto before = given.toCore();
    test::LogCapture log;
    // validate returns an adjusted copy. Comparing core records afterwards shows the receiver was
    // not touched.
    const auto adjusted = given.validate(c.api);
    // The log is checked before the later conversions, which could add their own warning lines.
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(adjusted.toCore(), expected.toCore());
    EXPECT_EQ(given.toCore(), before);  // the receiver is unchanged
  }
}

TEST_F(SearchOptionsTest, InfoLinesStaySilentAtTheDefaultLevel) {
  SearchOptions options;
  options.limit = 20;
  // At the warning level, the info line about the limit cut is filtered out.
  test::LogCapture log(LoggerLevel::warning);
  options.validate(ApiType::Geocoding);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SearchOptionsTest, ConversionToCore) {
  // The countries are de and the languages are de and en.
  SearchOptions options(std::vector<std::string>{"de"}, std::vector<std::string>{"de", "en"});
  options.proximity = Coordinate{48.85, 2.35};
  options.boundingBox = BoundingBox({1, 2}, {3, 4});
  options.navigationOptions = SearchNavigationOptions{SearchNavigationProfile::custom("MyTruck"),
                                                      SearchNavigationOptions::ETAType::none};
  options.filterTypes = std::vector{Q::street, Q::address};
  options.routeOptions =
      RouteOptions(std::make_shared<const Route>(std::vector<Coordinate>{}),
                   RouteOptions::Deviation{
                       lumora::host::DurationMeasurement(2, lumora::host::DurationUnit::Minutes),
                       RouteOptions::Deviation::SARType::isochrone});
  options.unsafeParameters = std::unordered_map<std::string, std::string>{{"a", "b"}};
  options.defaultDebounce = 250.9;
  const auto core = options.toCore();
  // Conversion swaps each coordinate to longitude first, so 48.85, 2.35 becomes 2.35, 48.85, and
  // each box corner is swapped the same way.
  EXPECT_EQ(core.proximity, (lumora::search::Point{2.35, 48.85}));
  EXPECT_EQ(core.bbox, (lumora::search::LonLatBBox{{2, 1}, {4, 3}}));
  EXPECT_EQ(core.navProfile, "MyTruck");
  // A custom profile passes its text through unchanged, while the none ETA type becomes an absent
  // value.
  EXPECT_EQ(core.etaType, std::nullopt);
  EXPECT_EQ(core.language, (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(core.types,
            (std::vector{lumora::search::QueryType::Street, lumora::search::QueryType::Address}));
  EXPECT_EQ(core.route, std::vector<lumora::search::Point>{});
  EXPECT_EQ(core.sarType, "isochrone");
  // The deviation reaches the core in minutes, so two minutes gives 2.0.
  EXPECT_EQ(core.timeDeviation, 2.0);
  // The debounce is truncated toward zero, so 250.9 gives 250.
  EXPECT_EQ(core.requestDebounce, 250u);
  EXPECT_EQ(core.addonAPI->at("a"), "b");

  options.locale = lumora::host::Locale("fr_FR");
  // A locale with a language replaces the language list. An empty locale falls back to the list.
  EXPECT_EQ(options.toCore().language, std::vector<std::string>{"fr"});
  options.locale = lumora::host::Locale("");
  EXPECT_EQ(options.toCore().language, (std::vector<std::string>{"de", "en"}));
  // Seconds become minutes, so 300 gives 5 and 90 gives 1.5.
  for (auto [seconds, minutes] : {std::pair{300.0, 5.0}, {90.0, 1.5}}) {
    options.routeOptions = route(seconds);
    EXPECT_EQ(options.toCore().timeDeviation, minutes);
  }
}

TEST_F(SearchOptionsTest, NumbersAreNarrowedNeverWrapped) {
  constexpr auto kMax = std::numeric_limits<uint32_t>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<int64_t> limit;
    double debounce;
    std::optional<uint32_t> coreLimit;
    uint32_t coreDebounce;
    size_t warnings;
  };
  // Negative limits become absent, and values above the 32-bit maximum are clamped to it without
  // warning. Debounces are clamped too: negative, NaN and negative zero give 0, and 1e12 gives the
  // maximum.
  const std::vector<Case> cases = {
      {std::nullopt, 300, std::nullopt, 300, 0},
      {0, 0, 0u, 0, 0},
      {-1, -5, std::nullopt, 0, 1},
      {int64_t{kMax}, 1e12, kMax, kMax, 0},
      {int64_t{kMax} + 1, nan, kMax, 0, 0},
      {std::numeric_limits<int64_t>::min(), -0.0, std::nullopt, 0, 1},
  };
  for (const auto& c : cases) {
    SearchOptions options;
    options.limit = c.limit;
    options.defaultDebounce = c.debounce;
    test::LogCapture log(LoggerLevel::warning);
    const auto core = options.toCore();
    EXPECT_EQ(core.limit, c.coreLimit);
    EXPECT_EQ(core.requestDebounce, c.coreDebounce);
    ReverseGeocodingOptions reverse({0, 0});
    reverse.limit = c.limit;
    EXPECT_EQ(reverse.toCore().limit, c.coreLimit);
    // Each negative limit logs one warning per conversion, once from the search options and once
    // from the reverse options, hence twice the count. A negative debounce adds no warning, as the
    // -1 and -5 case shows.
    EXPECT_EQ(log.lines().size(), 2 * c.warnings);
  }
}

TEST_F(SearchOptionsTest, RebuiltFromCore) {
  lumora::search::SearchOptions core;
  // Brand maps to poi, and the two values outside the enum are dropped without an error.
  core.types = std::vector<lumora::search::QueryType>{
      lumora::search::QueryType::Brand, static_cast<lumora::search::QueryType>(12),
      lumora::search::QueryType::Street, static_cast<lumora::search::QueryType>(-1)};
  core.navProfile = "Driving";
  core.etaType = "navigation";
  core.route = std::vector<lumora::search::Point>{{1, 2}};
  core.timeDeviation = 5;
  core.sarType = "other";
  core.requestDebounce = 500;
  auto options = SearchOptions::fromCore(core);
  EXPECT_EQ(options.filterTypes, (std::vector{Q::poi, Q::street}));
  EXPECT_EQ(options.navigationOptions,
            (SearchNavigationOptions{SearchNavigationProfile::driving(),
                                     SearchNavigationOptions::ETAType::navigation}));
  ASSERT_TRUE(options.routeOptions);
  // A time deviation of 5 minutes becomes 300 seconds, an unknown SAR text becomes none, and route
  // points swap back to latitude first.
  EXPECT_EQ(options.routeOptions->deviation.time.inSeconds(), 300);
  EXPECT_EQ(options.routeOptions->deviation.sarType, RouteOptions::Deviation::SARType::none);
  EXPECT_EQ(options.routeOptions->route->coordinates(), (std::vector<Coordinate>{{2, 1}}));
  // The core debounce of 500 is not read back, so the default of 300 is kept, and the languages
  // fall back to the fixture's fr.
  EXPECT_EQ(options.defaultDebounce, 300);
  EXPECT_EQ(options.languages, std::vector<std::string>{"fr"});

  // An unknown profile name becomes a custom profile. Without a time deviation, no route options
  // are built even though the route is still set.
  core.navProfile = "Truck";
  core.timeDeviation.reset();
  options = SearchOptions::fromCore(core);
  EXPECT_EQ(options.navigationOptions->profile, SearchNavigationProfile::custom("Truck"));
  EXPECT_EQ(options.routeOptions, std::nullopt);
  // Without a profile, no navigation options are built, even though the ETA type is still set.
  core.navProfile.reset();
  EXPECT_EQ(SearchOptions::fromCore(core).navigationOptions, std::nullopt);
}

TEST_F(SearchOptionsTest, SmallOptionValuesCompareAndHash) {
  // A custom profile differs from the built-in one even when both produce the same core text.
  EXPECT_NE(SearchNavigationProfile::custom("driving"), SearchNavigationProfile::driving());
  EXPECT_EQ(SearchNavigationProfile::custom("driving").coreText(), "driving");
  const auto a = route(120);
  const auto b = RouteOptions(std::make_shared<const Route>(a.route->coordinates()),
                              RouteOptions::Deviation{lumora::host::DurationMeasurement(
                                                          2, lumora::host::DurationUnit::Minutes),
                                                      RouteOptions::Deviation::SARType::isochrone});
  // 120 seconds and 2 minutes compare equal and hash alike, so durations compare by value across
  // units.
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<RouteOptions>{}(a), std::hash<RouteOptions>{}(b));
  const auto reversed =
      RouteOptions(std::make_shared<const Route>(std::vector<Coordinate>{{3, 4}, {1, 2}}), 120,
                   RouteOptions::Deviation::SARType::isochrone);
  // The same points in reverse order make a different route.
  EXPECT_NE(a, reversed);
  EXPECT_EQ(RouteOptions::Deviation::coreText(RouteOptions::Deviation::SARType::none),
            std::nullopt);
  EXPECT_EQ(SearchNavigationOptions::etaTypeFromCoreText(std::nullopt),
            SearchNavigationOptions::ETAType::none);
  EXPECT_EQ(AdministrativeUnit::city(), AdministrativeUnit::place());
  EXPECT_EQ(AdministrativeUnit::all().size(), 13u);

  ReverseGeocodingOptions reverse({48.85, 2.35}, ReverseGeocodingOptions::Mode::score);
  reverse.types = std::vector{Q::street, Q::address};
  // An empty country list stays empty in the core record instead of becoming absent.
  reverse.countries = std::vector<std::string>{};
  const auto core = reverse.toCore();
  EXPECT_EQ(core.point, (lumora::search::Point{2.35, 48.85}));
  EXPECT_EQ(core.reverseMode, lumora::search::ReverseMode::Score);
  EXPECT_EQ(core.countries, std::vector<std::string>{});
  EXPECT_EQ(ReverseGeocodingOptions::modeFromRawValue(2), std::nullopt);
}

}  // namespace
}  // namespace LumoraSearch
