// Creating engines: where the access token and the base URL come from, what a
// missing token or an unsafe base URL gives, the location a search carries,
// and the priority range of registered providers.
#include <gtest/gtest.h>

#include <fstream>
#include <variant>

#include "lumora/api/engines/category_search_engine.hpp"
#include "lumora/api/engines/default_location_provider.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/scripted_location_manager.hpp"
#include "tests/api/engines/engine_fixture.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

namespace host = lumora::host;
using lumora::test::FakeService;

// Checks how SearchEngine and CategorySearchEngine are created on top of the EngineTest fixture.
// Each case calls configure to set the application configuration and adjusts the standard user
// defaults. It then drains logged lines with takeLines, so that only lines from the step under
// test are checked. Next it creates an engine and, where a search is needed, pumps the main queue
// until a delegate hears from a loopback FakeService. kMissingToken is the exact text that both
// failed creations must return and that both logged error lines must carry.
const std::string kMissingToken =
    "No access token was found. Please, provide it in init(accessToken:) or in Info.plist at "
    "'LRAAccessToken' key";

class EngineSetupTest : public test::EngineTest {};

TEST_F(EngineSetupTest, AccessTokenComesFromTheCallElseTheConfiguration) {
  struct Case {
    std::optional<std::string> argument;
    host::PropertyListDictionary configuration;
    bool created;
  };
  // Puts a number under the current key and the token under the legacy key; this case expects
  // creation to succeed, so a non-text value under the first key does not stop the token from
  // being found.
  host::PropertyListDictionary numberThenText;
  numberThenText.set(kAccessTokenKey, 42);
  numberThenText.set(kLegacyAccessTokenKey, test::kToken);
  host::PropertyListDictionary first;
  first.set(kAccessTokenKey, test::kToken);
  const std::vector<Case> cases = {
      {std::nullopt, {}, false},
      {std::string(), {}, true},  // an empty token is a token
      {std::nullopt, first, true},
      {std::nullopt, numberThenText, true},
  };
  for (const auto& c : cases) {
    configure(c.configuration);
    takeLines();
    const auto engine = SearchEngine::create({.accessToken = c.argument});
    const auto category = CategorySearchEngine::create({.accessToken = c.argument});
    ASSERT_EQ(bool(engine), c.created);
    ASSERT_EQ(bool(category), c.created);
    // Only failed creations have an error and log lines to check; successful cases go straight on
    // to the next one.
    if (c.created) continue;
    EXPECT_EQ(engine.error().message, kMissingToken);
    EXPECT_EQ(category.error().message, kMissingToken);
    // Each of the two create calls logs the missing-token message once at error level, so exactly
    // two identical lines are expected.
    EXPECT_EQ(takeLines(), std::vector<std::string>(2, "error:default >>> " + kMissingToken));
  }
  // The last case read the token from the legacy key, so the shared ServiceProvider holds
  // test::kToken after the loop.
  EXPECT_EQ(ServiceProvider::shared().getStoredAccessToken(), test::kToken);
}

TEST_F(EngineSetupTest, BaseUrlComesFromTheConfigurationElseTheUserDefaultsUnchanged) {
  struct Case {
    std::optional<std::string> configured;
    std::optional<std::string> defaults;
    std::optional<std::string> expected;
  };
  // The configured value wins over the user defaults, and the defaults value is used only when
  // nothing is configured. Even the ftp value comes back unchanged, because baseUrl itself refuses
  // nothing. With both absent the result is nullopt.
  const std::vector<Case> cases = {
      {"https://search.example/", "https://other.example/", "https://search.example/"},
      {std::nullopt, "http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"http://[::1]:8080/", std::nullopt, "http://[::1]:8080/"},
      {"http://search.example/", std::nullopt, "http://search.example/"},
      {"ftp://127.0.0.1/", "https://other.example/", "ftp://127.0.0.1/"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    host::PropertyListDictionary configuration;
    if (c.configured) configuration.set(kBaseUrlKey, *c.configured);
    configure(configuration);
    if (c.defaults) {
      host::UserDefaults::standard()->set(kBaseUrlKey, *c.defaults);
    } else {
      host::UserDefaults::standard()->remove(kBaseUrlKey);
    }
    takeLines();
    // The streamed configured value, or "-", names the failing case in the test output.
    EXPECT_EQ(ServiceProvider::baseUrl(), c.expected) << c.configured.value_or("-");
    EXPECT_EQ(ServiceProvider::customBaseURL(), c.configured);
    // Reading the base URL logs nothing; the refusal warning comes only from engine creation, as
    // the next test checks.
    EXPECT_TRUE(takeLines().empty());
  }
}

// Hears the one answer to a search: how many suggestions, or the error.
class AnswerProbe final : public SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                          SearchEngine&) override {
    // Keeps only the count, which is enough to check that suggestions arrived and were not empty.
    answer = suggestions.size();
  }
  void resultResolved(const std::shared_ptr<SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const SearchError& error, SearchEngine&) override { answer = error; }
  // Empty until the first answer, which is what pumpUntil waits on; a later answer would overwrite
  // it.
  std::optional<std::variant<size_t, SearchError>> answer;
};

// A configured base URL is used as it is, or every search fails with why it
// is refused, and creating the engine says so once, by its key. The default
// service stands in only when no URL is configured.
TEST_F(EngineSetupTest, ConfiguredBaseUrlIsUsedOrRefusedNeverReplacedByTheDefault) {
  // The service answers only the suggest path, with status 200 and the canned suggestion body; its
  // port goes into the case URLs so they reach it.
  FakeService service({{"/search/v1/suggest/", 200, test::kSuggestAnswer}});
  const std::string port = std::to_string(service.server().port());
  // answered means one request was sent and suggestions came back. connectionFailed means the
  // request was tried and the transport failed. refused means nothing was sent. none means no URL
  // was given and no search is run.
  enum class Outcome { answered, connectionFailed, refused, none };
  struct Case {
    const char* kind;
    std::optional<host::PropertyListValue> url;  // in the user defaults
    Outcome outcome;
    std::string reason;
    // Defaults to nullopt; only the last case configures a value, and that value wins over the URL
    // stored in the user defaults.
    std::optional<host::PropertyListValue> configured = std::nullopt;
  };
  // Each reason appears twice in the checks: once inside the creation warning, and once after
  // "Request not sent: the base URL is refused: " in the search error.
  const std::vector<Case> cases = {
      // The TLS handshake reaches the loopback service, which speaks plain HTTP.
      {"https", "https://127.0.0.1:" + port + "/", Outcome::connectionFailed, ""},
      {"http to this machine", service.baseUrl(), Outcome::answered, ""},
      {"http to another host", "http://example.invalid/", Outcome::refused,
       "plain http goes only to this machine; to another host it would carry the access token "
       "in the clear"},
      {"another scheme", "ftp://127.0.0.1:" + port + "/", Outcome::refused,
       "its scheme is neither https nor http"},
      {"not a URL", "localhost:" + port, Outcome::refused,
       "it is not a URL: it does not start with https:// or http://"},
      {"none", std::nullopt, Outcome::none, ""},
      // A setting that holds no text is refused, never taken for absent.
      {"an array", host::PropertyListArray{service.baseUrl()}, Outcome::refused,
       "it is an array, not text"},
      {"a number", 8080, Outcome::refused, "it is a number, not text"},
      {"a number configured over a stored URL", service.baseUrl(), Outcome::refused,
       "it is a number, not text", 8080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    host::PropertyListDictionary configuration;
    if (c.configured) configuration.set(kBaseUrlKey, *c.configured);
    configure(configuration);
    if (c.url) {
      host::UserDefaults::standard()->set(kBaseUrlKey, *c.url);
    } else {
      host::UserDefaults::standard()->remove(kBaseUrlKey);
    }
    takeLines();
    SearchOptions defaults;
    // A zero debounce sends the search on the next pump instead of after a delay.
    defaults.defaultDebounce = 0;
    // The positional fields are the token, no location provider, these options and a final true
    // flag. Creation succeeds even when the URL will be refused.
    auto engine = SearchEngine::create({test::kToken, nullptr, defaults, true});
    ASSERT_TRUE(engine);
    std::vector<std::string> created;
    // Only warning lines are compared; info or debug lines logged during creation are dropped.
    for (auto& line : takeLines())
      if (line.starts_with("warning:")) created.push_back(std::move(line));
    if (c.outcome == Outcome::refused) {
      EXPECT_EQ(created, std::vector<std::string>{
                             "warning:default >>> The base URL under LumoraAPIBaseURL is "
                             "refused: " +
                             c.reason + "; online requests fail until it is corrected"});
    } else {
      // front() is streamed only when the expectation fails, that is when created is not empty.
      EXPECT_TRUE(created.empty()) << created.front();
    }
    if (c.outcome == Outcome::none) {
      // No search: it would leave this machine. The core's own test shows
      // that an absent URL, and only that, means the default service.
      EXPECT_EQ(ServiceProvider::baseUrl(), std::nullopt);
      continue;
    }

    // The same service serves every case, so the count is taken first and `sent` measures only
    // this case's requests.
    const auto before = service.server().received().size();
    auto probe = std::make_shared<AnswerProbe>();
    (*engine)->setDelegate(probe);
    (*engine)->search("cafe");
    // pumpUntil gives up after ten seconds, so a search that never answers fails here instead of
    // hanging.
    ASSERT_TRUE(pumpUntil([&] { return probe->answer.has_value(); }));
    const auto sent = service.server().received().size() - before;
    switch (c.outcome) {
      case Outcome::answered:
        ASSERT_TRUE(std::holds_alternative<size_t>(*probe->answer));
        EXPECT_GT(std::get<size_t>(*probe->answer), 0u);
        // Exactly one request, the suggest call, reached the service.
        EXPECT_EQ(sent, 1u);
        break;
      case Outcome::connectionFailed:
        // The public form of the core's connection error: tried, not refused.
        EXPECT_EQ(*probe->answer, (std::variant<size_t, SearchError>(
                                      SearchError(SearchError::ResponseProcessingFailed{}))));
        break;
      case Outcome::refused:
        EXPECT_EQ(
            *probe->answer,
            (std::variant<size_t, SearchError>(SearchError(SearchError::InternalSearchRequestError{
                "Request not sent: the base URL is refused: " + c.reason}))));
        // No request reached the service: the refusal happens before anything is sent.
        EXPECT_EQ(sent, 0u);
        break;
      case Outcome::none:
        break;
    }
  }
}

// A settings file that a dotfile manager links in is read through the link:
// its base URL is the one searched, never the default service's.
TEST_F(EngineSetupTest, TheBaseUrlIsReadFromASettingsFileReachedThroughALink) {
  FakeService service({{"/search/v1/suggest/", 200, test::kSuggestAnswer}});
  configure({});
  // The real file lives in dotfiles and config holds only a symlink to it, the layout a dotfile
  // manager leaves.
  const auto dotfiles = applicationSupport().parent_path() / "dotfiles";
  const auto config = applicationSupport().parent_path() / "config";
  std::filesystem::create_directories(dotfiles);
  std::filesystem::create_directories(config);
  host::PropertyListDictionary settings;
  settings.set(kBaseUrlKey, service.baseUrl());
  // Written as a binary property list; the dereference assumes writeBinary returned a value.
  const auto bytes = *host::property_list::writeBinary(host::PropertyListValue(settings));
  std::ofstream(dotfiles / "defaults.plist", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::filesystem::create_symlink(dotfiles / "defaults.plist", config / "defaults.plist");
  // The standard user defaults now read from the link path, not from its target.
  host::UserDefaults::replaceStandard(
      std::make_shared<host::UserDefaults>(config / "defaults.plist"));
  takeLines();

  SearchOptions defaults;
  defaults.defaultDebounce = 0;
  auto engine = SearchEngine::create({test::kToken, nullptr, defaults, true});
  ASSERT_TRUE(engine);
  auto probe = std::make_shared<AnswerProbe>();
  (*engine)->setDelegate(probe);
  (*engine)->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return probe->answer.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<size_t>(*probe->answer));
  // One request reached the loopback service, so the base URL came from the linked file.
  EXPECT_EQ(service.server().received().size(), 1u);
  // Any warning or error logged while reading through the link fails here.
  for (const auto& line : takeLines())
    EXPECT_TRUE(line.starts_with("info:") || line.starts_with("debug:")) << line;
  // After reading and searching, the path is still a symlink and has not been replaced by a
  // regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(config / "defaults.plist"));
}

// Runs one search of `engine` and returns the proximity parameter it sent.
class SearchProbe final : public SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>&,
                          SearchEngine&) override {
    ++answers;
  }
  void resultResolved(const std::shared_ptr<SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const SearchError&, SearchEngine&) override { ++answers; }
  // Both suggestion updates and errors count, so each engine can be awaited for exactly one answer
  // whatever the outcome.
  int answers = 0;
};

TEST_F(EngineSetupTest, LocationProvidersFillTheProximityOnlyWhenAllowed) {
  FakeService service({{"/search/v1/suggest/", 200, test::kSuggestAnswer}});
  configure({});
  // Every engine in this test reads the loopback service's URL from the user defaults.
  host::UserDefaults::standard()->set(kBaseUrlKey, service.baseUrl());

  auto denied = std::make_shared<host::ScriptedLocationManager>(host::AuthorizationStatus::Denied);
  auto allowed = std::make_shared<host::ScriptedLocationManager>(
      host::AuthorizationStatus::AuthorizedWhenInUse);
  takeLines();
  // With authorization denied, creating the provider logs one info line saying location services
  // are off.
  const auto deniedProvider = DefaultLocationProvider::create(denied);
  EXPECT_EQ(takeLines(),
            std::vector<std::string>{
                "info:default >>> CLLocationManager.locationServicesEnabled == false"});
  const auto allowedProvider = DefaultLocationProvider::create(allowed);
  EXPECT_EQ(allowed->locationRequestCount(), 1u);
  // Two fixes are delivered in one batch, and the provider keeps the last one, 48.85, 2.35.
  allowed->deliverLocations({{{1, 2}, host::Date::now()}, {{48.85, 2.35}, host::Date::now()}});
  ASSERT_TRUE(pumpUntil([&] { return allowedProvider->currentLocation().has_value(); }));
  EXPECT_EQ(allowedProvider->currentLocation(), (Coordinate{48.85, 2.35}));  // the last one

  struct Case {
    std::shared_ptr<LocationProvider> provider;
    // The coordinate's second value is sent first, each with six decimals: Coordinate{52.5, 13.4}
    // becomes "13.400000,52.500000".
    std::string proximity;  // as sent; empty when none
  };
  const std::vector<Case> cases = {
      {deniedProvider, ""},
      {allowedProvider, "2.350000,48.850000"},
      {std::make_shared<PointLocationProvider>(Coordinate{52.5, 13.4}), "13.400000,52.500000"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SearchOptions defaults;
    defaults.defaultDebounce = 0;
    auto engine = SearchEngine::create({test::kToken, cases[i].provider, defaults, true});
    ASSERT_TRUE(engine);
    auto probe = std::make_shared<SearchProbe>();
    (*engine)->setDelegate(probe);
    (*engine)->search("cafe");
    // A fresh probe for each engine keeps the counts apart; waiting for one answer means this
    // engine's request has been received.
    ASSERT_TRUE(pumpUntil([&] { return probe->answers == 1; }));
    // back() is taken as this case's request, because each case sends one after the earlier ones.
    const auto request = service.server().received().back();
    const auto proximity = request.query.find("proximity");
    EXPECT_EQ(proximity == request.query.end() ? "" : proximity->second, cases[i].proximity) << i;
  }
  EXPECT_EQ(denied->locationRequestCount(), 0u);
}

TEST_F(EngineSetupTest, CategorySearchCompletesOnceOnTheGivenQueue) {
  FakeService service(
      {{"/search/v1/category/", 200, lumora::test::readFixture("omni_retrieve.json")}});
  configure({});
  host::UserDefaults::standard()->set(kBaseUrlKey, service.baseUrl());
  // This engine reports through the completion passed to each search, not through a delegate.
  auto engine = CategorySearchEngine::create({test::kToken, nullptr, SearchOptions(), true});
  ASSERT_TRUE(engine);
  // A separate pumped queue, not the main one, so isCurrent proves that the completion ran on the
  // queue given to search.
  auto queue = std::make_shared<host::PumpedQueue>("completion");

  int calls = 0;
  std::vector<std::string> names;
  (*engine)->search("cafe", std::nullopt, queue, [&](auto answer) {
    ++calls;
    EXPECT_TRUE(queue->isCurrent());
    ASSERT_TRUE(answer);
    for (const auto& result : *answer)
      names.push_back(result->name());
  });
  // The queue is drained inside the loop because pumpUntil only drains the main queue.
  ASSERT_TRUE(pumpUntil([&] {
    queue->drain();
    return calls > 0;
  }));
  EXPECT_EQ(names, std::vector<std::string>{"Louvre"});
  // The searched category name is appended to the category path.
  EXPECT_EQ(service.server().received().front().path, "/search/v1/category/cafe");

  // Released before the answer: the completion still runs, with an error.
  std::optional<SearchError> error;
  (*engine)->search("bar", std::nullopt, queue, [&](auto answer) {
    ++calls;
    ASSERT_FALSE(answer);
    error = answer.error();
  });
  // Drops the test's reference to the engine before the answer; the pending completion still fires
  // with ResponseProcessingFailed.
  engine->reset();
  ASSERT_TRUE(pumpUntil([&] {
    queue->drain();
    return error.has_value();
  }));
  EXPECT_EQ(*error, SearchError(SearchError::ResponseProcessingFailed{}));
  // Waits another 100 ms and drains again, so a second, late call would push calls above 2.
  pumpFor(100ms);
  queue->drain();
  EXPECT_EQ(calls, 2);
}

class NamedProvider final : public IndexableDataProvider {
 public:
  // A fixed identifier, checked on each interactor the engine returns.
  std::string providerIdentifier() const override { return "custom.provider"; }
  void resolve(const std::shared_ptr<SearchResultSuggestion>&, ResolveCompletion) override {}
  // Counts calls; the test expects zero because registerDataProvider never makes this call.
  void registerProviderInteractor(std::shared_ptr<RecordsProviderInteractor>) override {
    ++registrations;
  }
  int registrations = 0;
};

TEST_F(EngineSetupTest, ProviderPrioritiesMustFitInThirtyTwoBits) {
  configure({});
  auto engine = SearchEngine::create({.accessToken = test::kToken});
  ASSERT_TRUE(engine);
  const auto provider = std::make_shared<NamedProvider>();
  // The first two are the 32-bit signed limits and are accepted; one past either limit is
  // rejected.
  const std::vector<std::pair<int64_t, bool>> cases = {
      {2147483647, true}, {-2147483648LL, true}, {2147483648LL, false}, {-2147483649LL, false}};
  size_t registered = 0;
  for (const auto& [priority, accepted] : cases) {
    const auto interactor = (*engine)->registerDataProvider(provider, priority);
    ASSERT_EQ(bool(interactor), accepted) << priority;
    // The bool adds 1 when accepted, so `registered` counts the successful registrations so far.
    registered += accepted;
    // After the shared history and favorites providers.
    EXPECT_EQ((*engine)->dataLayerProviders().size(), 2 + registered);
    if (accepted) {
      EXPECT_EQ((*interactor)->providerIdentifier(), "custom.provider");
      continue;
    }
    // A rejected priority yields FailedToRegisterDataProvider, carrying the reason text and the
    // same provider pointer that was passed in.
    const auto* failure =
        std::get_if<SearchError::FailedToRegisterDataProvider>(&interactor.error().value());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->reason.localizedDescription(), "priority out of range");
    EXPECT_EQ(failure->dataProvider, provider);
  }
  // The caller hands the interactor on itself.
  EXPECT_EQ(provider->registrations, 0);
}

}  // namespace
}  // namespace LumoraSearch
