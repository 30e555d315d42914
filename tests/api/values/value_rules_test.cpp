// The rules of the small public values: address formats and postal form,
// address components, opening hours and periods, metadata from the core,
// bounding boxes, equality and hashing, and the public error texts.
#include <gtest/gtest.h>

#include <unordered_set>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/address_components.hpp"
#include "lumora/api/values/bounding_box.hpp"
#include "lumora/api/values/country.hpp"
#include "lumora/api/values/language.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/api/values/search_result_metadata.hpp"
#include "lumora/api/values/task_values.hpp"
#include "tests/api/values/core_answer_builder.hpp"
#include "tests/api/values/log_capture.hpp"

namespace LumoraSearch {
namespace {

using F = Address::Field;

// Builds an address from positional values. The format tests below show where each lands; for
// example "62701" is the postcode and "IL" the region.
Address fullAddress(std::string country) {
  return {"12",          "Main St",  "Old Town", "Downtown",        "62701",
          "Springfield", "Sangamon", "IL",       std::move(country)};
}

TEST(AddressTest, FormatStyles) {
  // An address holding only a house number formats to that number in both short and full style.
  Address onlyNumber;
  onlyNumber.houseNumber = "7";
  Address emptyNumber = fullAddress("Canada");
  emptyNumber.houseNumber = "";
  Address noNumber = fullAddress("Canada");
  noNumber.houseNumber.reset();
  struct Case {
    const char* name;
    Address address;
    Address::FormatStyle style;
    std::optional<std::string> expected;
  };
  // Short joins number and street with a space. Medium adds the place, and the region only for a
  // US country matched regardless of case: "uSa" and "United States of AMERICA" count, but " usa"
  // with a leading space does not. Long lists every part except the postcode, and full appends the
  // postcode last.
  const std::vector<Case> cases = {
      {"short", fullAddress("USA"), Address::shortStyle, "12 Main St"},
      {"medium US", fullAddress("United States of AMERICA"), Address::medium,
       "12 Main St, Springfield, IL"},
      {"medium usa", fullAddress("uSa"), Address::medium, "12 Main St, Springfield, IL"},
      {"medium blank usa", fullAddress(" usa"), Address::medium, "12 Main St, Springfield"},
      {"medium other", fullAddress("Canada"), Address::medium, "12 Main St, Springfield"},
      {"long", fullAddress("Canada"), Address::longStyle,
       "12 Main St, Old Town, Downtown, Springfield, Sangamon, IL, Canada"},
      {"full", fullAddress("Canada"), Address::full,
       "12 Main St, Old Town, Downtown, Springfield, Sangamon, IL, Canada, 62701"},
      {"only number short", onlyNumber, Address::shortStyle, "7"},
      {"only number full", onlyNumber, Address::full, "7"},
      {"empty number medium", emptyNumber, Address::medium, "Main St, Springfield"},
      {"empty number short", emptyNumber, Address::shortStyle, "Main St"},
      {"no number medium", noNumber, Address::medium, "Main St, Springfield"},
      {"custom empty", fullAddress("USA"), Address::FormatStyle::custom({}), std::nullopt},
      {"custom street first", fullAddress("USA"),
       Address::FormatStyle::custom({F::street, F::houseNumber}), "Main St, 12"},
      {"custom number postcode", fullAddress("USA"),
       Address::FormatStyle::custom({F::houseNumber, F::postcode}), "12 62701"},
      {"custom repeated", fullAddress("USA"), Address::FormatStyle::custom({F::place, F::place}),
       "Springfield, Springfield"},
      {"empty address", Address::empty(), Address::full, std::nullopt},
  };
  // An empty house number behaves like a missing one. Custom styles follow the given field order
  // and repeat fields as listed. The house number joins a following field with a space ("12
  // 62701") but follows a street after a comma. An empty field list or an empty address gives
  // nullopt, not an empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.address.formattedAddress(c.style), c.expected);
  }
}

TEST(AddressTest, PostalFormAndCoreConversion) {
  // The postal form merges number and street into one street line and keeps "Old Town", but drops
  // "Downtown" and "Sangamon".
  auto postal = fullAddress("USA").postalAddress();
  EXPECT_EQ(postal, (lumora::host::PostalAddress{"12 Main St", "Old Town", "Springfield", "IL",
                                                 "62701", "USA"}));
  Address streetOnly;
  streetOnly.street = "Main St";
  // An empty house number adds no leading space to the postal street line.
  streetOnly.houseNumber = "";
  EXPECT_EQ(streetOnly.postalAddress().street, "Main St");
  EXPECT_EQ(Address::empty().postalAddress(), lumora::host::PostalAddress{});

  lumora::search::SearchAddress core;
  // Core conversion turns an empty string into nullopt, unlike the public Address, where an empty
  // string and absence differ (see the hashing test).
  core.street = "";
  core.place = "Paris";
  const auto address = Address::fromCore(core);
  EXPECT_EQ(address.street, std::nullopt);
  EXPECT_EQ(address.place, "Paris");
}

TEST(AddressTest, EqualityAndHashingUnderCanonicalEquivalence) {
  Address composed;
  // The same place name is written once as a precomposed character and once as a base letter plus
  // a combining mark; both must compare and hash equal.
  composed.place = "M\u00fcnchen";
  Address decomposed;
  decomposed.place = "Mu\u0308nchen";
  Address emptyText;
  emptyText.place = "";
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(std::hash<Address>{}(composed), std::hash<Address>{}(decomposed));
  // An empty string is still a value, so this address differs from the empty one.
  EXPECT_NE(emptyText, Address::empty());
  std::unordered_set<Address> set{composed, decomposed, emptyText, Address::empty()};
  // Four inserts leave three entries, because the two spellings of the place count as one key.
  EXPECT_EQ(set.size(), 3u);
}

// A resolved result of the public interface, for the task values.
class StubResult final : public SearchResult {
 public:
  // The getters return these fixed values, and the tests change only the public optional fields to
  // steer each conversion.
  std::string id_ = "id", name_ = "Place";
  OptionalText none_;
  OptionalTexts categories_;
  std::optional<Address> address_;
  std::optional<std::vector<RoutablePoint>> points_;
  std::optional<SearchResultMetadata> metadata_;
  std::optional<lumora::host::DurationMeasurement> eta_;
  SearchResultType type_ = SearchResultType::POI();

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  const OptionalText& iconName() const override { return none_; }
  std::optional<int64_t> serverIndex() const override { return std::nullopt; }
  std::optional<SearchResultAccuracy> accuracy() const override { return std::nullopt; }
  const SearchResultType& type() const override { return type_; }
  // The stub always reports the coordinate {1, 2}.
  Coordinate coordinate() const override { return {1, 2}; }
  const OptionalText& matchingName() const override { return none_; }
  const std::optional<Address>& address() const override { return address_; }
  const OptionalText& descriptionText() const override { return none_; }
  const OptionalTexts& categories() const override { return categories_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return points_;
  }
  SearchRequestOptions searchRequest() const override { return {"", std::nullopt}; }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return eta_;
  }
  const std::optional<SearchResultMetadata>& metadata() const override { return metadata_; }
};

TEST(AddressComponentsTest, FromResultFormatsAndDiscover) {
  using CF = AddressComponents::Field;
  using Kind = AddressComponents::FormatStyle::Kind;
  StubResult result;
  result.metadata_ = SearchResultMetadata{};
  // Metadata keys are read verbatim, and the code values keep their given case.
  result.metadata_->data = {{"iso_3166_1", "us"}, {"iso_3166_2", "US-il"}};
  auto components = AddressComponents::fromSearchResult(result);
  EXPECT_EQ(components.countryISO1, "us");
  EXPECT_EQ(components.countryISO2, "US-il");
  EXPECT_EQ(components.street, std::nullopt);
  // The ISO codes are not part of the full style, so with no address parts full gives nullopt. A
  // custom style can still name countryISO1.
  EXPECT_EQ(components.formattedAddress({Kind::full, {}}), std::nullopt);
  EXPECT_EQ(components.formattedAddress({Kind::custom, {CF::countryISO1}}), "us");

  // Once the result has an address, the components format exactly like Address itself, including
  // the US region rule in medium.
  result.address_ = fullAddress("usa");
  components = AddressComponents::fromSearchResult(result);
  EXPECT_EQ(components.formattedAddress({Kind::medium, {}}), "12 Main St, Springfield, IL");
  EXPECT_EQ(components.formattedAddress({Kind::full, {}}),
            fullAddress("usa").formattedAddress(Address::full));
  EXPECT_EQ(components.postalAddress(), fullAddress("usa").postalAddress());

  // A result without routable points leaves the discovered result without any.
  EXPECT_FALSE(Discover::Result::fromSearchResult(result).routablePoints);
  result.points_ = std::vector<RoutablePoint>{{{1, 1}, "a"}, {{2, 2}, "b"}, {{3, 3}, "c"}};
  const auto discovered = Discover::Result::fromSearchResult(result);
  ASSERT_TRUE(discovered.routablePoints);
  // first is the first point of the list, and all() returns every point, here three.
  EXPECT_EQ(discovered.routablePoints->first.name, "a");
  EXPECT_EQ(discovered.routablePoints->all().size(), 3u);
  // Absent categories on the result become an empty list.
  EXPECT_TRUE(discovered.categories.empty());

  using AutofillKind = AddressAutofill::AddressComponent::Kind;
  // Raw values are matched case-sensitively, so "Street" is rejected.
  EXPECT_EQ(AddressAutofill::AddressComponent::kindFromRawValue("street"), AutofillKind::street);
  EXPECT_EQ(AddressAutofill::AddressComponent::kindFromRawValue("Street"), std::nullopt);
  // Components of the same kind differ when their values differ.
  EXPECT_NE((AddressAutofill::AddressComponent{AutofillKind::street, "A"}),
            (AddressAutofill::AddressComponent{AutofillKind::street, "B"}));
}

TEST(OpenHoursTest, FromCoreModesAndPeriods) {
  using lumora::search::OpenMode;
  // One period from core weekday 4 at 18:00 to weekday 5 at 02:00, so it spans midnight.
  const std::vector<lumora::search::OpenPeriod> periods = {{4, 18, 0, 5, 2, 0}};
  // The capture records warnings, so the test can show which conversions log.
  test::LogCapture log(LoggerLevel::warning);
  // Always-open ignores any periods in the core value, and an empty schedule stays a schedule.
  // Neither conversion logs.
  EXPECT_EQ(OpenHours::fromCore({OpenMode::AlwaysOpen, periods}), OpenHours::alwaysOpened());
  EXPECT_EQ(OpenHours::fromCore({OpenMode::Scheduled, {}}), OpenHours::scheduled({}));
  EXPECT_TRUE(log.lines().empty());
  // Mode values outside the known cases give nullopt and log one warning each, with the raw value
  // in the text.
  EXPECT_EQ(OpenHours::fromCore({static_cast<OpenMode>(4), {}}), std::nullopt);
  EXPECT_EQ(OpenHours::fromCore({static_cast<OpenMode>(-1), {}}), std::nullopt);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning:default >>> Cannot parse CoreOpenHours.mode (got 4",
                             "warning:default >>> Cannot parse CoreOpenHours.mode (got -1"}));

  const auto overnight = OpenPeriod::fromCore(periods.front());
  // Core weekday 4 becomes weekday 6 on a Gregorian calendar, and the end weekday 5 becomes 7.
  // Hour and minute are copied.
  EXPECT_EQ(overnight.start,
            (lumora::host::DateComponents{lumora::host::Calendar::gregorian(1), 6, 18, 0}));
  EXPECT_EQ(overnight.end.weekday, 7);
  struct Day {
    uint8_t core;
    int weekday;
  };
  // Each expected weekday fits (core + 1) % 7 + 1. For 255 that is 256 % 7 = 4, plus 1 gives 5,
  // and 6 wraps to 1. The uint8_t field lets the test reach 255.
  for (auto [core, weekday] : {Day{0, 2}, Day{6, 1}, Day{7, 2}, Day{255, 5}}) {
    EXPECT_EQ(OpenPeriod::fromCore({core, 24, 0, core, 24, 0}).start.weekday, weekday);
  }
  EXPECT_NE(OpenHours::alwaysOpened(), OpenHours::scheduled({}));
  const auto a = OpenPeriod::fromCore({0, 9, 0, 0, 17, 0});
  const auto b = OpenPeriod::fromCore({0, 9, 0, 0, 17, 1});
  // Period order counts in equality, so the same two periods in swapped order differ.
  EXPECT_NE(OpenHours::scheduled({a, b}), OpenHours::scheduled({b, a}));
}

TEST(MetadataTest, FromCoreAndEquality) {
  lumora::search::ResultMetadata core;
  // An empty primary photo list gives no primary image rather than an empty one.
  core.primaryPhoto = std::vector<lumora::search::ImageInfo>{};
  // Three photo records become one image with three sizes, duplicates kept. The text that is not a
  // URL leaves its size without a url, and the largest 32-bit width survives as a double.
  core.otherPhoto = std::vector<lumora::search::ImageInfo>{
      {"https://a.b/1", 1, 1}, {"not a url", 4294967295u, 2}, {"https://a.b/1", 1, 1}};
  // An empty website string becomes nullopt.
  core.website = "";
  // The largest unsigned 32-bit review count is kept without wrapping.
  core.reviewCount = 4294967295u;
  core.data = {{"empty", ""}};
  const auto metadata = SearchResultMetadata::fromCore(core);
  EXPECT_EQ(metadata.primaryImage, std::nullopt);
  ASSERT_EQ(metadata.otherImages->size(), 1u);
  const auto& sizes = metadata.otherImages->front().sizes();
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[1].url, std::nullopt);
  EXPECT_EQ(sizes[1].size.width, 4294967295.0);
  EXPECT_EQ(metadata.website, std::nullopt);
  EXPECT_EQ(metadata.reviewCount, 4294967295);
  // Subscript returns the stored value, even an empty one, and nullopt only for a missing key.
  EXPECT_EQ(metadata["empty"], "");
  EXPECT_EQ(metadata["missing"], std::nullopt);

  SearchResultMetadata a, b;
  // Equality ignores key order and canonically equivalent spellings, and treats 0.0 and -0.0
  // ratings as equal; the hashes agree too.
  a.data = {{"k1", "v1"}, {"k2", "M\u00fcnchen"}};
  b.data = {{"k2", "Mu\u0308nchen"}, {"k1", "v1"}};
  a.averageRating = 0.0;
  b.averageRating = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SearchResultMetadata>{}(a), std::hash<SearchResultMetadata>{}(b));
  // A differing field outside data, here the phone, breaks equality.
  b.phone = "1";
  EXPECT_NE(a, b);
}

TEST(BoundingBoxTest, FromCoordinatesAndContains) {
  // No list, or an empty list, gives no box.
  EXPECT_FALSE(BoundingBox::from(std::nullopt));
  EXPECT_FALSE(BoundingBox::from(std::vector<Coordinate>{}));
  EXPECT_EQ(*BoundingBox::from(std::vector<Coordinate>{{10, 20}}), BoundingBox({10, 20}, {10, 20}));
  // The box takes the minimum and maximum of each axis separately, so {10, 50} and {20, 40} give
  // corners {10, 40} and {20, 50}.
  EXPECT_EQ(*BoundingBox::from(std::vector<Coordinate>{{10, 50}, {20, 40}}),
            BoundingBox({10, 40}, {20, 50}));
  const BoundingBox box({0, 0}, {1, 1});
  // A true second argument excludes the edges. {1, 0.5} lies on an edge, so it is inside only when
  // edges count.
  EXPECT_TRUE(box.contains({1, 0.5}, false));
  EXPECT_FALSE(box.contains({1, 0.5}, true));
  EXPECT_TRUE(box.contains({0.5, 0.5}, true));
  EXPECT_FALSE(box.contains({1.5, 0.5}, false));
  // A NaN coordinate is never inside, and a box with swapped corners contains nothing.
  EXPECT_FALSE(box.contains({std::nan(""), 0.5}, false));
  EXPECT_FALSE(BoundingBox({1, 1}, {0, 0}).contains({0.5, 0.5}, false));
  const BoundingBox withNaN({std::nan(""), 0}, {1, 1});
  // A NaN corner makes the box unequal to itself, as NaN comparison does.
  EXPECT_NE(withNaN, withNaN);
  // Signed zero hashes the same as zero, matching equality.
  EXPECT_EQ(std::hash<BoundingBox>{}(BoundingBox({0.0, 1}, {2, 3})),
            std::hash<BoundingBox>{}(BoundingBox({-0.0, 1}, {2, 3})));
}

// The description of a platform error as the reason of another.
SearchError::Reason reason(std::string text) {
  // Only the description of this reason shows up in the expected texts below, wrapped as whyText.
  return {"D", 1, {{lumora::host::PlatformError::kLocalizedDescriptionKey, std::move(text)}}};
}

TEST(SearchErrorTest, CodesAndTexts) {
  // A converted suggestion supplies the layer and the name that two of the error texts quote.
  const auto result = test::convert(test::coreResponse({test::fullCoreResult(1)}));
  const auto suggestion =
      std::dynamic_pointer_cast<const SearchResultSuggestion>(result.suggestions.front());
  // A minimal provider whose only member used by the test is the identifier quoted in the
  // registration error.
  struct Provider final : IndexableDataProvider {
    std::string providerIdentifier() const override { return "my.provider"; }
    void resolve(const std::shared_ptr<SearchResultSuggestion>&, ResolveCompletion) override {}
    void registerProviderInteractor(std::shared_ptr<RecordsProviderInteractor>) override {}
  };
  struct Case {
    SearchError error;
    long code;
    std::string description;
    std::string failureReason;
  };
  const auto why = reason("boom");
  const std::string whyText = "Error:[" + why.description() + "]";
  // Each case gives the platform code, the localized description and the failure reason, which is
  // empty for kinds that carry no reason. Generic keeps its own code and passes its message
  // through as the description.
  const std::vector<Case> cases = {
      {SearchError::Generic{404, "D", "M"}, 404, "M", ""},
      {SearchError::SearchRequestFailed{why}, -3, "Search Request Failed,", whyText},
      {SearchError::CategorySearchRequestFailed{why}, -4, "Category Search Request Failed,",
       whyText},
      {SearchError::FailedToRegisterDataProvider{why, std::make_shared<Provider>()}, -5,
       "Failed To Register DataProvider:[my.provider],", whyText},
      {SearchError::InternalSearchRequestError{"M"}, -11, "Internal Search Request Error,",
       "Error:[M]"},
      {SearchError::ResultResolutionFailed{suggestion}, -7,
       "Search Result resolution failed, Layer:[LumoraServerAPIDataProvider], Name:[Caf\u00e9 1]",
       ""},
      {SearchError::DataResolverNotFound{suggestion}, -8,
       "Data Resolver not Found, Layer:[LumoraServerAPIDataProvider], Name:[Caf\u00e9 1]", ""},
      {SearchError::ReverseGeocodingFailed{
           why, ReverseGeocodingOptions({48.85, 2}, {}, {}, {}, {}, {{}})},
       -9,
       "Reverse geocoding failed, Point:[CLLocationCoordinate2D(latitude: 48.85, longitude: "
       "2.0)],",
       whyText},
      {SearchError::IncorrectEventTemplate{}, -1, "SearchEngine unable create event template", ""},
      {SearchError::IncorrectSearchResultForFeedback{}, -2,
       "Passed SearchResult invalid for feedback", ""},
      {SearchError::ResponseProcessingFailed{}, -6, "Search Response Processing Failed,",
       "Probably got Nil CoreResponse"},
      {SearchError::SearchRequestCancelled{}, -10, "Search Request Cancelled,", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Every error maps to the same domain and to a user-info map with exactly the two localized
    // keys, including the reason key when it is empty.
    const auto platform = c.error.toPlatformError();
    EXPECT_EQ(platform.domain, "LumoraSearchErrorDomain");
    EXPECT_EQ(platform.code, c.code);
    EXPECT_EQ(platform.userInfo,
              (std::map<std::string, std::string>{
                  {lumora::host::PlatformError::kLocalizedDescriptionKey, c.description},
                  {lumora::host::PlatformError::kLocalizedFailureReasonKey, c.failureReason}}));
  }
  // Errors compare by kind and payload: the same payload-free kind is equal, while differing codes
  // or differing reason texts are not.
  EXPECT_EQ(SearchError(SearchError::ResponseProcessingFailed{}),
            SearchError(SearchError::ResponseProcessingFailed{}));
  EXPECT_NE(SearchError(SearchError::Generic{401, "D", "M"}),
            SearchError(SearchError::Generic{403, "D", "M"}));
  EXPECT_NE(SearchError(SearchError::SearchRequestFailed{reason("a")}),
            SearchError(SearchError::SearchRequestFailed{reason("b")}));

  // The domain is a process-wide setting, so it is restored afterwards; leaving "App" set would
  // change the domain seen by any later test.
  SearchError::setErrorDomain("App");
  EXPECT_EQ(SearchError(SearchError::IncorrectEventTemplate{}).toPlatformError().domain, "App");
  // The exported constant keeps the default name whatever the current setting.
  EXPECT_STREQ(lumoraSearchErrorDomain, "LumoraSearchErrorDomain");
  SearchError::setErrorDomain(lumoraSearchErrorDomain);

  // Tile region errors compare their case as well as their message, and the description is the
  // message alone.
  EXPECT_NE((TileRegionError{TileRegionError::Case::diskFull, "M"}),
            (TileRegionError{TileRegionError::Case::other, "M"}));
  EXPECT_EQ((TileRegionError{TileRegionError::Case::diskFull, "M"}).errorDescription(), "M");
}

}  // namespace
}  // namespace LumoraSearch

namespace LumoraSearch {
namespace {

// The test puts byte strings it treats as broken text into fields, errors and code lookups, and
// none of the calls may throw.
TEST(InvalidUtf8Test, PublicCallsNeverThrow) {
  Address address;
  address.street = "Main \xff St";
  address.place = "\xc3";
  address.country = "US\xe2\x82";
  // The bytes come through formatting unchanged, and equality and hashing still work. The
  // property-list round trip is attempted only when encoding produced data.
  EXPECT_NO_THROW({
    EXPECT_EQ(address.formattedAddress(Address::medium), "Main \xff St, \xc3");
    EXPECT_NE(address, Address::empty());
    EXPECT_EQ(address, address);
    std::hash<Address>{}(address);
    address.postalAddress();
    const auto written = lumora::host::PropertyListEncoder::encode(address);
    if (written) lumora::host::PropertyListDecoder::decode<Address>(*written);
    SearchError(SearchError::InternalSearchRequestError{"\xff"}).toPlatformError();
    Language::fromCode("\xff\xfe");
    Country::fromCode("\xc3\xa9");
  });
}

}  // namespace
}  // namespace LumoraSearch
