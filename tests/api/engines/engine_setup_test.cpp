// Creating engines: where the access token and the base URL come from, what a
// missing token or an unsafe base URL gives, the location a search carries,
// and the priority range of registered providers.
#include <gtest/gtest.h>

#include "lumora/api/engines/category_search_engine.hpp"
#include "lumora/api/engines/default_location_provider.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/platform/host/scripted_location_manager.hpp"
#include "tests/api/engines/engine_fixture.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

namespace host = lumora::host;
using lumora::test::FakeService;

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
    if (c.created) continue;
    EXPECT_EQ(engine.error().message, kMissingToken);
    EXPECT_EQ(category.error().message, kMissingToken);
    EXPECT_EQ(takeLines(), std::vector<std::string>(2, "error:default >>> " + kMissingToken));
  }
  EXPECT_EQ(ServiceProvider::shared().getStoredAccessToken(), test::kToken);
}

TEST_F(EngineSetupTest, BaseUrlMustBeHttpsOrLoopbackHttp) {
  struct Case {
    std::optional<std::string> configured;
    std::optional<std::string> defaults;
    std::optional<std::string> expected;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"https://search.example/", "https://other.example/", "https://search.example/", false},
      {std::nullopt, "http://127.0.0.1:8080/", "http://127.0.0.1:8080/", false},
      {"http://[::1]:8080/", std::nullopt, "http://[::1]:8080/", false},
      {"http://search.example/", std::nullopt, std::nullopt, true},
      {"ftp://127.0.0.1/", std::nullopt, std::nullopt, true},
      {std::nullopt, std::nullopt, std::nullopt, false},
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
    EXPECT_EQ(ServiceProvider::baseUrl(), c.expected) << c.configured.value_or("-");
    EXPECT_EQ(ServiceProvider::customBaseURL(), c.configured);
    EXPECT_EQ(takeLines().size(), c.warned ? 1u : 0u);
  }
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
  int answers = 0;
};

TEST_F(EngineSetupTest, LocationProvidersFillTheProximityOnlyWhenAllowed) {
  FakeService service({{"/search/v1/suggest/", 200, test::kSuggestAnswer}});
  configure({});
  host::UserDefaults::standard()->set(kBaseUrlKey, service.baseUrl());

  auto denied = std::make_shared<host::ScriptedLocationManager>(host::AuthorizationStatus::Denied);
  auto allowed = std::make_shared<host::ScriptedLocationManager>(
      host::AuthorizationStatus::AuthorizedWhenInUse);
  takeLines();
  const auto deniedProvider = DefaultLocationProvider::create(denied);
  EXPECT_EQ(takeLines(),
            std::vector<std::string>{
                "info:default >>> CLLocationManager.locationServicesEnabled == false"});
  const auto allowedProvider = DefaultLocationProvider::create(allowed);
  EXPECT_EQ(allowed->locationRequestCount(), 1u);
  allowed->deliverLocations({{{1, 2}, host::Date::now()}, {{48.85, 2.35}, host::Date::now()}});
  ASSERT_TRUE(pumpUntil([&] { return allowedProvider->currentLocation().has_value(); }));
  EXPECT_EQ(allowedProvider->currentLocation(), (Coordinate{48.85, 2.35}));  // the last one

  struct Case {
    std::shared_ptr<LocationProvider> provider;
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
    ASSERT_TRUE(pumpUntil([&] { return probe->answers == 1; }));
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
  auto engine = CategorySearchEngine::create({test::kToken, nullptr, SearchOptions(), true});
  ASSERT_TRUE(engine);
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
  ASSERT_TRUE(pumpUntil([&] {
    queue->drain();
    return calls > 0;
  }));
  EXPECT_EQ(names, std::vector<std::string>{"Louvre"});
  EXPECT_EQ(service.server().received().front().path, "/search/v1/category/cafe");

  // Released before the answer: the completion still runs, with an error.
  std::optional<SearchError> error;
  (*engine)->search("bar", std::nullopt, queue, [&](auto answer) {
    ++calls;
    ASSERT_FALSE(answer);
    error = answer.error();
  });
  engine->reset();
  ASSERT_TRUE(pumpUntil([&] {
    queue->drain();
    return error.has_value();
  }));
  EXPECT_EQ(*error, SearchError(SearchError::ResponseProcessingFailed{}));
  pumpFor(100ms);
  queue->drain();
  EXPECT_EQ(calls, 2);
}

class NamedProvider final : public IndexableDataProvider {
 public:
  std::string providerIdentifier() const override { return "custom.provider"; }
  void resolve(const std::shared_ptr<SearchResultSuggestion>&, ResolveCompletion) override {}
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
  const std::vector<std::pair<int64_t, bool>> cases = {
      {2147483647, true}, {-2147483648LL, true}, {2147483648LL, false}, {-2147483649LL, false}};
  size_t registered = 0;
  for (const auto& [priority, accepted] : cases) {
    const auto interactor = (*engine)->registerDataProvider(provider, priority);
    ASSERT_EQ(bool(interactor), accepted) << priority;
    registered += accepted;
    // After the shared history and favorites providers.
    EXPECT_EQ((*engine)->dataLayerProviders().size(), 2 + registered);
    if (accepted) {
      EXPECT_EQ((*interactor)->providerIdentifier(), "custom.provider");
      continue;
    }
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
