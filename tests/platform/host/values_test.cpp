// Platform values: URLs, ISO 8601 texts, dates at their ends, durations,
// coordinates, locations, errors, locales through ICU, preferred languages, and the scripted
// location manager.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <unordered_set>

#include "lumora/platform/host/date.hpp"
#include "lumora/platform/host/date_components.hpp"
#include "lumora/platform/host/duration_measurement.hpp"
#include "lumora/platform/host/iso8601.hpp"
#include "lumora/platform/host/locale.hpp"
#include "lumora/platform/host/location.hpp"
#include "lumora/platform/host/placemark.hpp"
#include "lumora/platform/host/platform_error.hpp"
#include "lumora/platform/host/postal_address.hpp"
#include "lumora/platform/host/preferred_languages.hpp"
#include "lumora/platform/host/scripted_location_manager.hpp"
#include "lumora/platform/host/url.hpp"

namespace lumora::host {
namespace {

// Each case says whether fromString takes the text and, if it does, what its parts must be.
// absoluteString must give the text back unchanged, while path() returns the percent-decoded form:
// "/%41%2f" reads back as the path "/A/".
TEST(UrlTest, TextBecomesAUrlOnlyWhenWellFormed) {
  // A null scheme or host and an empty port mean the part must be absent. The path defaults to "",
  // so a case like "?q=1" expects an empty path.
  struct Case {
    const char* text;
    bool valid;
    const char* scheme = nullptr;
    const char* host = nullptr;
    std::optional<int> port = std::nullopt;
    const char* path = "";
  } cases[] = {
      {"https://example.com/a/b?c=d#e", true, "https", "example.com", {}, "/a/b"},
      {"http://127.0.0.1:8080/x", true, "http", "127.0.0.1", 8080, "/x"},
      {"http://[::1]:80/", true, "http", "[::1]", 80, "/"},
      {"https://user:pw@host.org/", true, "https", "host.org", {}, "/"},
      {"mailto:someone@example.com", true, "mailto", nullptr, {}, "someone@example.com"},
      {"relative/path", true, nullptr, nullptr, {}, "relative/path"},
      {"https://ex.com/%41%2f", true, "https", "ex.com", {}, "/A/"},
      {"?q=1", true},
      {"", false},
      {"has space", false},
      {"https://exa mple.com", false},
      {"https://ex\xC3\xA4mple.com", false},
      {"https://ex.com/%zz", false},
      {"https://ex.com/%4", false},
      {"http://host:port/", false},
      {"http://host:99999/", false},
      {"1http://x", false},
      {"https://ex.com/\"quoted\"", false},
      {"https://ex.com/a#b#c", false},
      {"http://[::1/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::fromString(c.text);
    // An ASSERT inside the loop ends the whole test at the first case whose validity is wrong, so
    // later cases go unchecked until that one passes.
    ASSERT_EQ(url.has_value(), c.valid);
    if (!url) continue;
    EXPECT_EQ(url->absoluteString(), c.text);
    // The conditional turns a null pointer into nullopt instead of building a std::string from it,
    // which the language does not allow.
    EXPECT_EQ(url->scheme(), c.scheme ? std::optional<std::string>(c.scheme) : std::nullopt);
    EXPECT_EQ(url->host(), c.host ? std::optional<std::string>(c.host) : std::nullopt);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
  }
}

// fileUrl percent-encodes each byte that is not plain text, so the space becomes %20 and each
// non-ASCII byte gets its own %XX, while path() decodes them again.
TEST(UrlTest, FileUrlsEncodeTheirPathAndGrowBySegments) {
  const auto folder = Url::fileUrl("/data/Application Support/\xC3\xBC/");
  EXPECT_EQ(folder.absoluteString(), "file:///data/Application%20Support/%C3%BC/");
  EXPECT_TRUE(folder.isFileUrl());
  // appendingPathComponent encodes "?" as %3F, so the component can never start a query.
  const auto file = folder.appendingPathComponent("favorite records?.bplist");
  EXPECT_EQ(file.absoluteString(),
            "file:///data/Application%20Support/%C3%BC/favorite%20records%3F.bplist");
  EXPECT_EQ(file.path(), "/data/Application Support/\xC3\xBC/favorite records?.bplist");
  // A base without a trailing slash still gets a separator: "/a" plus "b" gives "/a/b".
  EXPECT_EQ(Url::fileUrl("/a").appendingPathComponent("b").path(), "/a/b");
  // A "/" inside a component is written as %2F, so "../x" stays one segment and never climbs out
  // of "/a".
  EXPECT_EQ(Url::fileUrl("/a").appendingPathComponent("../x").absoluteString(), "file:///a/..%2Fx");
}

// Hashing agrees with equality, so two URLs from the same text collapse to one set entry.
TEST(UrlTest, EqualTextsAreEqualUrls) {
  std::unordered_set<Url> set{*Url::fromString("https://a.com/x"),
                              *Url::fromString("https://a.com/x")};
  EXPECT_EQ(set.size(), 1u);
  // Comparison is by exact text: a host differing only in letter case makes a different URL.
  EXPECT_NE(*Url::fromString("https://a.com/x"), *Url::fromString("https://A.com/x"));
}

TEST(Iso8601Test, WritesUtcToTheSecondAndReadsOnlyThatForm) {
  struct Case {
    Date date;
    const char* text;
  } cases[] = {
      {Date::fromMicrosecondsSinceReference(0), "2001-01-01T00:00:00Z"},
      {Date::fromMicrosecondsSinceReference(-500'000), "2000-12-31T23:59:59Z"},
      {Date::fromSecondsSince1970(1765705807).addingSeconds(0.75), "2025-12-14T09:50:07Z"},
      {Date::fromSecondsSince1970(1709164800), "2024-02-29T00:00:00Z"},
      {Date::fromSecondsSince1970(0), "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso8601::format(c.date), c.text);
    const auto parsed = iso8601::parse(c.text);
    // parsed is dereferenced on the next line, so a failed parse must stop the test here.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(iso8601::format(*parsed), c.text);
  }
  // parse accepts only the exact form format writes. Impossible days or months, hour 24, offsets,
  // a space instead of "T", a bare date, fractional seconds, empty text and non-digits are all
  // refused.
  for (const char* bad : {"2025-02-30T00:00:00Z", "2025-13-01T00:00:00Z", "2025-12-14T24:00:00Z",
                          "2025-12-14T09:50:07+01:00", "2025-12-14 09:50:07Z", "2025-12-14",
                          "2025-12-14T09:50:07.5Z", "", "2025-1a-14T09:50:07Z"}) {
    EXPECT_FALSE(iso8601::parse(bad)) << bad;
  }
}

// Every input gives a date: past what 64-bit microseconds hold, the nearest
// end, NaN the earliest.
TEST(DateTest, SecondsPastWhatADateHoldsStopAtItsEnds) {
  const Date earliest = Date::earliest();
  const Date latest = Date::latest();
  const double nan = std::nan("");
  const double infinity = HUGE_VAL;
  // Each Date is built while the array is initialized, so clamping has already happened when the
  // loop compares. INT64_MAX µs is 9223372036854.775807 s. Adding .9 to that whole second
  // overflows and gives latest, while .5 fits as 9,223,372,036,854,500,000 µs. For seconds since
  // 1970, INT64_MIN / 1,000,000 truncates toward zero, so that whole second plus the reference
  // offset still fits, and one second more past either end clamps.
  const struct {
    const char* what;
    Date made;
    Date expected;
  } cases[] = {
      {"1.5 s", Date::fromSecondsSinceReference(1.5),
       Date::fromMicrosecondsSinceReference(1'500'000)},
      {"1e13 s", Date::fromSecondsSinceReference(1e13), latest},
      {"-1e13 s", Date::fromSecondsSinceReference(-1e13), earliest},
      {"infinity", Date::fromSecondsSinceReference(infinity), latest},
      {"-infinity", Date::fromSecondsSinceReference(-infinity), earliest},
      {"NaN", Date::fromSecondsSinceReference(nan), earliest},
      {"whole seconds in range, fraction past it", Date::fromSecondsSinceReference(9223372036854.9),
       latest},
      {"below, likewise", Date::fromSecondsSinceReference(-9223372036854.9), earliest},
      {"just within", Date::fromSecondsSinceReference(9223372036854.5),
       Date::fromMicrosecondsSinceReference(9'223'372'036'854'500'000)},
      {"1970 seconds, most", Date::fromSecondsSince1970(INT64_MAX), latest},
      {"1970 seconds, least", Date::fromSecondsSince1970(INT64_MIN), earliest},
      {"1970 seconds, least a date holds",
       Date::fromSecondsSince1970(INT64_MIN / 1'000'000 + Date::kReferenceSince1970),
       Date::fromMicrosecondsSinceReference(INT64_MIN / 1'000'000 * 1'000'000)},
      {"1970 seconds, past the least", Date::fromSecondsSince1970(INT64_MIN / 1'000'000), earliest},
      {"1970 seconds, most a date holds",
       Date::fromSecondsSince1970(INT64_MAX / 1'000'000 + Date::kReferenceSince1970),
       Date::fromMicrosecondsSinceReference(INT64_MAX / 1'000'000 * 1'000'000)},
      {"1970 seconds, one more",
       Date::fromSecondsSince1970(INT64_MAX / 1'000'000 + Date::kReferenceSince1970 + 1), latest},
      {"1970 itself", Date::fromSecondsSince1970(0),
       Date::fromMicrosecondsSinceReference(-Date::kReferenceSince1970 * 1'000'000)},
      {"a second past the latest", latest.addingSeconds(1), latest},
      {"a second before the earliest", earliest.addingSeconds(-1), earliest},
      {"1e300 s later", Date().addingSeconds(1e300), latest},
      {"NaN s later", latest.addingSeconds(nan), earliest},
      {"from the latest back to the earliest", latest.addingSeconds(-infinity), earliest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.made, c.expected);
  }
}

// Equality and hashing compare the value after conversion to seconds, so 2 minutes equals 120
// seconds. converted changes the unit: 90 s becomes 1.5 minutes, and 1.5 hours becomes 5400 s.
TEST(DurationMeasurementTest, DurationsCompareInSeconds) {
  const DurationMeasurement twoMinutes(2, DurationUnit::Minutes);
  EXPECT_EQ(twoMinutes, DurationMeasurement::seconds(120));
  EXPECT_EQ(std::hash<DurationMeasurement>{}(twoMinutes),
            std::hash<DurationMeasurement>{}(DurationMeasurement::seconds(120)));
  EXPECT_EQ(DurationMeasurement::seconds(90).converted(DurationUnit::Minutes).value(), 1.5);
  EXPECT_EQ(DurationMeasurement(1.5, DurationUnit::Hours).inSeconds(), 5400);
  EXPECT_NE(twoMinutes, DurationMeasurement::seconds(121));
}

// Equal components hash alike. A missing calendar, a different gregorian argument, or a missing
// last field each break equality, so nullopt never matches a value.
TEST(DateComponentsTest, CalendarAndEveryFieldTakePartInEquality) {
  const DateComponents monday9{Calendar::gregorian(), 2, 9, 0};
  EXPECT_EQ(monday9, (DateComponents{Calendar::gregorian(), 2, 9, 0}));
  EXPECT_EQ(std::hash<DateComponents>{}(monday9),
            std::hash<DateComponents>{}(DateComponents{Calendar::gregorian(), 2, 9, 0}));
  EXPECT_NE(monday9, (DateComponents{std::nullopt, 2, 9, 0}));
  EXPECT_NE(monday9, (DateComponents{Calendar::gregorian(2), 2, 9, 0}));
  EXPECT_NE(monday9, (DateComponents{Calendar::gregorian(), 2, 9, std::nullopt}));
}

// Both bounds are inclusive (±90 and ±180). NaN in either part is invalid, and 361 is refused
// rather than wrapped around.
TEST(LocationCoordinateTest, ValidityFollowsThePlatformTest) {
  const double nan = std::nan("");
  struct Case {
    double latitude, longitude;
    bool valid;
  } cases[] = {{0, 0, true},        {90, 180, true},       {-90, -180, true},
               {90.0001, 0, false}, {0, -180.0001, false}, {nan, 0, false},
               {0, nan, false},     {-91, 10, false},      {45, 361, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(isValidCoordinate({c.latitude, c.longitude}), c.valid)
        << c.latitude << "," << c.longitude;
  }
}

// Distance is in meters: about 877.5 km between the two points, with 1.5 km of slack. It is
// exactly symmetric and zero from a point to itself.
TEST(LocationTest, DistanceAndDescription) {
  const Location berlin{{52.52, 13.405}, Date::fromSecondsSince1970(1765705807), 5};
  const Location paris{{48.8566, 2.3522}, Date{}, 0};
  EXPECT_NEAR(berlin.distanceFrom(paris), 877'500, 1'500);
  EXPECT_EQ(berlin.distanceFrom(paris), paris.distanceFrom(berlin));
  EXPECT_EQ(berlin.distanceFrom(berlin), 0);
  // description prints the signed coordinates to eight decimals, the accuracy to two with "m", and
  // the timestamp in the ISO 8601 form tested above.
  EXPECT_EQ(berlin.description(), "<+52.52000000,+13.40500000> +/- 5.00m @ 2025-12-14T09:50:07Z");
  EXPECT_EQ((Placemark{berlin.coordinate}), (Placemark{{52.52, 13.405}}));
}

// localizedDescription is read from its user-info key. In description, values are printed raw,
// with no quoting, so "Failed," shows up as "Failed,," and an empty value ends in "=".
TEST(PlatformErrorTest, DescriptionsFollowThePlatformsForm) {
  const PlatformError withInfo{"LumoraSearchErrorDomain",
                               -6,
                               {{PlatformError::kLocalizedDescriptionKey, "Failed,"},
                                {PlatformError::kLocalizedFailureReasonKey, ""}}};
  EXPECT_EQ(withInfo.localizedDescription(), "Failed,");
  EXPECT_EQ(withInfo.description(),
            "Error Domain=LumoraSearchErrorDomain Code=-6 \"Failed,\" "
            "UserInfo={NSLocalizedDescription=Failed,, NSLocalizedFailureReason=}");
  // With no user info, description falls back to a generic sentence built from domain and code,
  // and it leaves out the UserInfo part.
  const PlatformError bare{"D", 4, {}};
  EXPECT_EQ(bare.description(),
            "Error Domain=D Code=4 \"The operation couldn\u2019t be completed. (D error 4.)\"");
  // User info takes part in equality: the same domain and code without it compare unequal.
  EXPECT_NE(withInfo, (PlatformError{"LumoraSearchErrorDomain", -6, {}}));
}

// identifier() returns the text exactly as given, while the parts come from ICU. ICU folds case
// ("EN_us" gives en/US), accepts "-" or "_", ignores keywords after "@", and leaves every part
// absent for empty text. "_US" gives a region only.
TEST(LocaleTest, PartsOfIdentifiersAsIcuReadsThem) {
  struct Case {
    const char* identifier;
    const char* language;
    const char* region;
    const char* script;
  } cases[] = {
      {"en-US", "en", "US", nullptr},
      {"pt_BR", "pt", "BR", nullptr},
      {"zh-Hans-CN", "zh", "CN", "Hans"},
      {"sr_Latn_RS", "sr", "RS", "Latn"},
      {"haw", "haw", nullptr, nullptr},
      {"EN_us", "en", "US", nullptr},
      {"de_DE@collation=phonebook", "de", "DE", nullptr},
      {"", nullptr, nullptr, nullptr},
      {"_US", nullptr, "US", nullptr},
  };
  auto optional = [](const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    const Locale locale(c.identifier);
    EXPECT_EQ(locale.identifier(), c.identifier);
    EXPECT_EQ(locale.languageCode(), optional(c.language));
    EXPECT_EQ(locale.regionCode(), optional(c.region));
    EXPECT_EQ(locale.scriptCode(), optional(c.script));
  }
}

// fromEnvironment takes a lookup function instead of reading the process environment, so each case
// supplies its own variables. LANGUAGE's colon list comes first. LC_ALL and LC_MESSAGES come
// before LANG. Encoding and modifier are dropped, "_" becomes "-", C and POSIX give nothing, and
// empty or repeated entries are dropped while first order is kept.
TEST(PreferredLanguagesTest, TheEnvironmentGivesLanguageTagsInOrder) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Env env;
    std::vector<std::string> tags;
  } cases[] = {
      {"LANGUAGE list first",
       {{"LANGUAGE", "de_DE:fr:en_US"}, {"LANG", "it_IT.UTF-8"}},
       {"de-DE", "fr", "en-US"}},
      {"LC_ALL before LANG", {{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "it_IT.UTF-8"}}, {"pt-BR"}},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "it_IT"}}, {"ja-JP"}},
      {"modifier dropped", {{"LANG", "sr_RS@latin"}}, {"sr-RS"}},
      {"C names no language", {{"LANG", "C.UTF-8"}}, {}},
      {"POSIX names no language", {{"LC_ALL", "POSIX"}}, {}},
      {"repeats dropped", {{"LANGUAGE", "en:en_US:en::"}}, {"en", "en-US"}},
      {"nothing set", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The lambda returns null for unset names. The c_str pointer stays valid because c.env
    // outlives the call.
    const auto tags = PreferredLanguages::fromEnvironment([&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(tags, c.tags);
  }
  // The set value is process-wide, and set(nullopt) afterwards undoes it so later tests see no
  // override.
  PreferredLanguages::set(std::vector<std::string>{"pt-BR", "en-US"});
  EXPECT_EQ(PreferredLanguages::current(), (std::vector<std::string>{"pt-BR", "en-US"}));
  PreferredLanguages::set(std::nullopt);
}

// Records each callback as text in arrival order, so one vector comparison checks the whole
// sequence. The authorization event carries the enum's integer value.
class RecordingDelegate : public LocationManagerDelegate {
 public:
  void didUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
    events.push_back("locations:" + std::to_string(locations.size()));
  }
  void didFail(LocationManager&, const PlatformError& error) override {
    events.push_back("fail:" + error.domain + ":" + std::to_string(error.code));
  }
  void didChangeAuthorization(LocationManager& manager) override {
    events.push_back("auth:" + std::to_string(static_cast<int>(manager.authorizationStatus())));
  }
  void didPauseLocationUpdates(LocationManager&) override { events.push_back("pause"); }
  void didResumeLocationUpdates(LocationManager&) override { events.push_back("resume"); }

  std::vector<std::string> events;
};

// Tracing the script against the expected events: the first requestLocation adds no event. The
// delivery reports 3 locations, then pause and resume follow. Denied shows as "auth:2", and the
// request made while denied fails with code 1. setProcessAuthorization changes
// processAuthorizationStatus but not authorizationStatus, and the third request adds no event. The
// request count still includes all three calls.
TEST(ScriptedLocationManagerTest, PlaysTheScriptToItsDelegate) {
  ScriptedLocationManager manager(AuthorizationStatus::AuthorizedWhenInUse);
  auto delegate = std::make_shared<RecordingDelegate>();
  manager.setDelegate(delegate);
  manager.setDesiredAccuracy(location_accuracy::kHundredMeters);
  EXPECT_EQ(manager.desiredAccuracy(), 100);

  manager.requestLocation();
  manager.deliverLocations({Location{}, Location{}, Location{}});
  manager.pauseUpdates();
  manager.resumeUpdates();
  manager.changeAuthorization(AuthorizationStatus::Denied);
  manager.requestLocation();
  manager.setProcessAuthorization(AuthorizationStatus::AuthorizedAlways);
  EXPECT_EQ(manager.authorizationStatus(), AuthorizationStatus::Denied);
  EXPECT_EQ(manager.processAuthorizationStatus(), AuthorizationStatus::AuthorizedAlways);
  manager.requestLocation();
  EXPECT_EQ(manager.locationRequestCount(), 3u);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"locations:3", "pause", "resume", "auth:2",
                                                        "fail:kCLErrorDomain:1"}));

  // The delegate is held weakly.
  delegate.reset();
  // With the delegate gone, delivering must reach no destroyed object.
  manager.deliverLocations({Location{}});
  // A manager made by create() starts as NotDetermined.
  EXPECT_EQ(LocationManager::create()->authorizationStatus(), AuthorizationStatus::NotDetermined);
}

}  // namespace
}  // namespace lumora::host
