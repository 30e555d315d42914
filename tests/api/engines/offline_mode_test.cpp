// The public engine's offline mode through the real core: the fixture region
// downloaded from a loopback host into a tile store, typed queries and reverse
// geocoding answered from it, selection, the timing of the mode switch, and
// tile stores made from the stored token. Every answer reaches the
// application on the main queue, in order, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/engines/tile_region_load_options_builder.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/engines/region_package.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tests/support/fixture_region.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;
using Mode = SearchEngine::OfflineMode;
namespace fixture = lumora::search::fixture;

// Each name is followed by ';', the last one too, so an empty list gives "" and two items give
// "London;Lindau;", the form the expected delegate lines are written in.
template <typename List>
std::string names(const List& list) {
  std::string joined;
  for (const auto& item : list)
    joined += item->name() + ";";
  return joined;
}

// The caller must name a point that exists in fixture::RegionPoints(), because the iterator from
// find_if is dereferenced directly. A match needs all three fields: street, house number and
// postcode.
const testsupport::AddressPoint& house(const std::string& street, const std::string& number,
                                       const std::string& postcode) {
  const auto& points = fixture::RegionPoints();
  return *std::find_if(points.begin(), points.end(), [&](const auto& p) {
    return p.street == street && p.houseNumber == number && p.postcode == postcode;
  });
}

// Records each delegate call, with the query of the answer it came from.
class RecordingDelegate final : public SearchEngineDelegate {
 public:
  // The queue is kept only so that record can check which queue each call arrives on.
  explicit RecordingDelegate(std::shared_ptr<lumora::host::PumpedQueue> mainQueue)
      : mainQueue_(std::move(mainQueue)) {}

  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                          SearchEngine& engine) override {
    // The query comes from the core request behind the engine's current response, not from the
    // engine's current query. This shows which request an answer belongs to, for example "online
    // lond: London;Lindau;".
    record("online " + query(engine) + ": " + names(suggestions));
  }
  void offlineResultsUpdated(const std::vector<std::shared_ptr<SearchResult>>& results,
                             const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                             SearchEngine& engine) override {
    record("offline " + query(engine) + ": " + names(suggestions));
    // Both lists are kept so tests can check the results' coordinates and addresses, and compare
    // the suggestions with engine_->suggestions().
    lastResults = results;
    lastSuggestions = suggestions;
  }
  void resultResolved(const std::shared_ptr<SearchResult>& result, SearchEngine&) override {
    record("resolved " + result->name());
    // The resolved result is kept so a test can check it is the very object that was selected.
    lastResolved = result;
  }
  void searchErrorHappened(const SearchError& error, SearchEngine&) override {
    // Only the numeric error code is recorded, so tests compare it with
    // SearchError(...).errorCode().
    record("error " + std::to_string(error.errorCode()));
  }

  std::vector<std::string> calls;
  bool allOnMainQueue = true;
  std::vector<std::shared_ptr<SearchResult>> lastResults;
  std::vector<std::shared_ptr<SearchSuggestion>> lastSuggestions;
  std::shared_ptr<SearchResult> lastResolved;

 private:
  // This expects the engine to hold response info with a core response whenever a delegate call
  // arrives.
  static std::string query(SearchEngine& engine) {
    return engine.responseInfo()->coreResponse()->request().query;
  }
  void record(std::string call) {
    // The flag is sticky: one call off the main queue keeps it false for the rest of the test.
    allOnMainQueue = allOnMainQueue && mainQueue_->isCurrent();
    calls.push_back(std::move(call));
  }
  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_;
};

// Each test gets a fresh engine aimed at an online service with no routes. The recording delegate
// is attached in SetUp, before any search can answer.
class OfflineModeTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = makeSearchEngine(service_.baseUrl());
    ASSERT_TRUE(engine_);
    engine_->setDelegate(delegate_);
  }
  void TearDown() override {
    // The engine is released before the base fixture's teardown runs.
    engine_.reset();
    EngineTest::TearDown();
  }

  // Downloads the fixture region from the package host into a store of its
  // own, which becomes the offline manager's store.
  void loadRegion() {
    // The store lives in its own folder under files_, so it holds only what loadRegion puts there.
    auto store = std::make_shared<SearchTileStore>(test::kToken, files_.folder() / "store");
    // All load options are defaults except the source, which points the store at the loopback
    // package host.
    auto options = buildTileRegionLoadOptions({}, {}, {}, false, {}, {});
    options->source = packageHost_.url("/westshire");
    // The promise carries the store's completion result to this thread, which waits at most 10
    // seconds before failing the test.
    std::promise<SearchTileStore::RegionResult> loaded;
    store->loadTileRegion("westshire", *options, {},
                          [&](auto result) { loaded.set_value(std::move(result)); });
    auto future = loaded.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto region = future.get();
    // On failure, the store's error message is printed with the assertion.
    ASSERT_TRUE(region) << region.error().message;
    // The store is attached without a completion. Callers then call enableOfflineMode, whose
    // completion comes later.
    engine_->offlineManager()->setTileStore(store);
  }

  void enableOfflineMode() {
    // Switching on completes later, on the main queue. This pumps until the completion has run,
    // then checks that the mode really changed.
    bool done = false;
    engine_->setOfflineMode(Mode::enabled, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_EQ(engine_->offlineMode(), Mode::enabled);
  }

  // Waits for the delegate's next call and gives it.
  std::string nextCall() {
    // The count is taken first, so only a call made after this point counts. A timeout returns "no
    // call", so the test shows a readable mismatch and does not read from an empty vector.
    const auto seen = delegate_->calls.size();
    if (!pumpUntil([&] { return delegate_->calls.size() > seen; })) return "no call";
    return delegate_->calls.back();
  }

  std::shared_ptr<SearchSuggestion> suggestionNamed(const std::string& name) const {
    for (const auto& suggestion : engine_->suggestions())
      if (suggestion->name() == name) return suggestion;
    // Returns null when no current suggestion has that exact name.
    return nullptr;
  }

  // The online service answers nothing useful: offline answers must not come
  // from it.
  lumora::test::FakeService service_{{}};
  // Built once per fixture. The loopback host serves these bytes under "/westshire".
  const test::RegionPackage package_ = [] {
    test::RegionPackage package;
    package.add({5, 0, 0}, fixture::RegionBoundaryTile());
    package.add({6, 0, 1}, fixture::RegionAddressTile());
    return package;
  }();
  lumora::test::LoopbackServer packageHost_{[this](const auto& request, auto& response) {
    // Any path the package does not hold gets a 404.
    if (const auto* bytes = package_.find("/westshire", request.path))
      return response.set_content(*bytes, "application/octet-stream");
    response.status = 404;
  }};
  fixture::TileFiles files_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>(mainQueue_);
  std::shared_ptr<SearchEngine> engine_;
};

TEST_F(OfflineModeTest, TypedQueriesAreAnsweredFromTheRegionAndSelectedOffline) {
  loadRegion();
  enableOfflineMode();

  // Three searches are made back to back without pumping, so only the last one, "lond", may reach
  // the delegate.
  for (const char* query : {"l", "lo", "lond"})
    engine_->search(query);
  EXPECT_TRUE(delegate_->calls.empty());  // never inside the call
  EXPECT_EQ(nextCall(), "offline lond: London;Lindau;");
  // This gives the answers to "l" and "lo" time to arrive. The count staying at 1 shows they were
  // dropped and not delivered late.
  pumpFor(200ms);  // the older answers have arrived and were dropped
  EXPECT_EQ(delegate_->calls.size(), 1u);
  // Every suggestion is a full result with its place.
  EXPECT_EQ(names(delegate_->lastResults), "London;Lindau;");
  // The delegate receives the same shared pointers the engine keeps as its suggestions.
  EXPECT_EQ(delegate_->lastSuggestions, engine_->suggestions());
  EXPECT_NEAR(delegate_->lastResults[0]->coordinate().latitude, 50.2, 1e-3);
  EXPECT_NEAR(delegate_->lastResults[0]->coordinate().longitude, 10.7, 1e-3);
  // The answer came from a typed query, so the response info holds no suggestion.
  EXPECT_EQ(engine_->responseInfo()->suggestion(), nullptr);

  // Each case has a query, the start of the delegate line it must produce, and the locality of its
  // first result. Two cases use non-ASCII spelling.
  const struct {
    const char* query;
    const char* call;
    const char* locality;
  } cases[] = {
      {"main street 7 london", "offline main street 7 london: 7 Main Street;", "London"},
      {"rue de la paix", "offline rue de la paix: Rue de la Paix;", "London"},
      {"straße der einheit 3", "offline straße der einheit 3: 3 Straße der Einheit;", "Lindau"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    engine_->search(c.query);
    // Each answer is awaited before the next search, so a later search cannot replace an earlier
    // one.
    const auto call = nextCall();
    // Only the first result is checked: the engine may find more.
    EXPECT_TRUE(call.starts_with(c.call)) << call;
    ASSERT_FALSE(delegate_->lastResults.empty());
    ASSERT_TRUE(delegate_->lastResults[0]->address());
    EXPECT_EQ(delegate_->lastResults[0]->address()->locality, c.locality);
  }

  // A result found offline resolves to itself, after select returns.
  const auto einheit = suggestionNamed("3 Straße der Einheit");
  ASSERT_NE(einheit, nullptr);
  // Taken before select, so the check below shows that nothing is delivered during the call.
  const auto calls = delegate_->calls.size();
  engine_->select(einheit);
  EXPECT_EQ(delegate_->calls.size(), calls);
  EXPECT_EQ(nextCall(), "resolved 3 Straße der Einheit");
  // Pointer equality: the resolved result is the selected suggestion object itself.
  EXPECT_EQ(delegate_->lastResolved, std::dynamic_pointer_cast<SearchResult>(einheit));

  pumpFor(100ms);
  // Exactly one call after the resolve, so nothing was delivered twice.
  EXPECT_EQ(delegate_->calls.size(), calls + 1);
  EXPECT_TRUE(delegate_->allOnMainQueue);
  EXPECT_TRUE(service_.server().received().empty());
  // The package host never sees the access token.
  const auto packageRequests = packageHost_.received();
  // Every request the package host got for this load (three) is checked, both its path and each
  // header value.
  ASSERT_EQ(packageRequests.size(), 3u);
  for (const auto& request : packageRequests) {
    EXPECT_EQ(request.path.find(test::kToken), std::string::npos) << request.path;
    for (const auto& [name, value] : request.headers)
      EXPECT_EQ(value.find(test::kToken), std::string::npos) << name;
  }
}

TEST_F(OfflineModeTest, RetypingDeliversOnlyTheAnswerToTheLatestRequest) {
  loadRegion();
  enableOfflineMode();
  // Fifty retyped queries. Each recorded line must start with "offline <query>:", as
  // RecordingDelegate writes it.
  expectOnlyLatestAnswers(*engine_, delegate_->calls, 50,
                          [](const std::string& query) { return "offline " + query + ":"; });
}

TEST_F(OfflineModeTest, ReverseGeocodingFollowsTheModeAndAnswersOnceOnTheMainQueue) {
  loadRegion();
  enableOfflineMode();
  // Held through shared_ptr so the completion owns its own copy of the pointer. count catches a
  // second delivery, and value is empty until the completion runs.
  struct Answer {
    int count = 0;
    bool onMain = false;
    std::optional<lumora::common::Expected<std::vector<std::shared_ptr<SearchResult>>, SearchError>>
        value;
  };
  const auto reverse = [&](Coordinate point) {
    auto answer = std::make_shared<Answer>();
    engine_->reverseGeocoding(ReverseGeocodingOptions(point), [this, answer](auto value) {
      ++answer->count;
      answer->onMain = mainQueue_->isCurrent();
      answer->value = std::move(value);
    });
    // The completion never runs inside reverseGeocoding itself.
    EXPECT_EQ(answer->count, 0);
    EXPECT_TRUE(pumpUntil([&] { return answer->count > 0; }));
    return answer;
  };

  const auto& position = house("Main Street", "30", "62701").position;
  // Fixture positions keep latitude in y and longitude in x, so the Coordinate is built from {y,
  // x}.
  const auto offline = reverse({position.y, position.x});
  ASSERT_TRUE(offline->value && *offline->value);
  const auto& results = **offline->value;
  ASSERT_FALSE(results.empty());
  ASSERT_TRUE(results[0]->address());
  EXPECT_EQ(results[0]->address()->houseNumber, "30");
  EXPECT_EQ(results[0]->address()->street, "Main Street");
  EXPECT_EQ(results[0]->address()->locality, "Springfield");
  EXPECT_TRUE(offline->onMain);
  EXPECT_TRUE(service_.server().received().empty());

  // Back online, the same question goes to the service, whose failure the
  // completion hears.
  engine_->setOfflineMode(Mode::disabled);
  const auto online = reverse({position.y, position.x});
  ASSERT_TRUE(online->value);
  // The fake service has no routes, so the online answer is an error that still arrives through
  // the completion.
  ASSERT_FALSE(*online->value);
  EXPECT_EQ(online->value->error().errorCode(), -9);
  EXPECT_EQ(service_.server().received().size(), 1u);

  pumpFor(100ms);
  // After more pumping, each completion has still run only once.
  EXPECT_EQ(offline->count + online->count, 2);
  EXPECT_TRUE(delegate_->calls.empty());  // reverse geocoding tells no delegate
}

TEST_F(OfflineModeTest, TheSwitchCompletesAtOnceOffAndLaterOnEvenWithoutTheEngine) {
  // A store with no regions is enough for the switch itself to complete.
  engine_->offlineManager()->setTileStore(
      std::make_shared<SearchTileStore>(test::kToken, files_.folder() / "store"));
  std::vector<std::string> completions;
  engine_->setOfflineMode(Mode::disabled, [&] { completions.push_back("off"); });
  // Checked without pumping: switching off completes inside the call.
  EXPECT_EQ(completions, std::vector<std::string>{"off"});

  // On: later, from the core, and the mode changes only then.
  engine_->setOfflineMode(Mode::enabled, [&] { completions.push_back("on"); });
  // The mode still reads disabled until the core confirms the switch.
  EXPECT_EQ(engine_->offlineMode(), Mode::disabled);
  EXPECT_EQ(completions.size(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return completions.size() == 2; }));
  EXPECT_EQ(completions.back(), "on");
  EXPECT_EQ(engine_->offlineMode(), Mode::enabled);

  // Switched off before the core has answered: off it stays.
  engine_->setOfflineMode(Mode::enabled, [&] { completions.push_back("on again"); });
  engine_->setOfflineMode(Mode::disabled, [&] { completions.push_back("off again"); });
  ASSERT_TRUE(pumpUntil([&] { return completions.size() == 4; }));
  // "off again" completes first because switching off finishes at once, while the earlier "on
  // again" waits for the core. The later request decides the mode, which stays disabled.
  EXPECT_EQ(completions[2], "off again");
  EXPECT_EQ(completions[3], "on again");
  EXPECT_EQ(engine_->offlineMode(), Mode::disabled);

  // The engine goes before the core answers: the completion still runs.
  bool onMain = false;
  engine_->setOfflineMode(Mode::enabled, [&] {
    completions.push_back("on, engine gone");
    // Checked inside the completion, because the engine no longer exists when it runs.
    onMain = mainQueue_->isCurrent();
  });
  engine_.reset();
  ASSERT_TRUE(pumpUntil([&] { return completions.size() == 5; }));
  EXPECT_TRUE(onMain);
  pumpFor(100ms);
  // The completion ran once and was not repeated after the engine was released.
  EXPECT_EQ(completions.size(), 5u);
}

TEST_F(OfflineModeTest, TheModeIsReadWhenSendingAndAgainWhenAnswering) {
  loadRegion();
  enableOfflineMode();
  engine_->search("lond");
  // The search is sent while offline, then the mode is switched off before the answer arrives. The
  // delegate labels it "online", and the service received nothing.
  engine_->setOfflineMode(Mode::disabled);
  // Sent offline, heard as an online answer.
  EXPECT_EQ(nextCall(), "online lond: London;Lindau;");
  EXPECT_TRUE(service_.server().received().empty());

  // Without regions in the store the offline answer is an error.
  bool done = false;
  // An empty folder gives a store with no regions. The completion reports when it has been
  // attached.
  engine_->offlineManager()->setTileStore(
      std::make_shared<SearchTileStore>(test::kToken, files_.folder() / "empty"),
      [&] { done = true; });
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  enableOfflineMode();
  engine_->search("london");
  // Only the code is compared, so the empty message used to build the expected error does not
  // matter.
  EXPECT_EQ(nextCall(),
            "error " + std::to_string(
                           SearchError(SearchError::InternalSearchRequestError{""}).errorCode()));
  // A failed search leaves the previous list of two suggestions in place.
  EXPECT_EQ(engine_->suggestions().size(), 2u);  // the last list stays
}

TEST_F(OfflineModeTest, TileStoresTakeTheStoredTokenOrFail) {
  using Options = lumora::common::bindings::TileStoreOptions;
  const auto token = [](const SearchTileStore& store) {
    // Reads the access token option that the store set on its common tile store for the Search
    // domain.
    return store.commonTileStore()->getOption(Options::LumoraAccessToken,
                                              lumora::common::TileDataDomain::Search);
  };
  const auto defaultStore = lumora::common::bindings::TileStore::create();
  const auto& engineStore = *engine_->offlineManager()->tileStore();
  // Pointer equality: the engine's store wraps the default common store itself.
  EXPECT_EQ(engineStore.commonTileStore(), defaultStore);
  EXPECT_EQ(token(engineStore), test::kToken);

  const auto common =
      lumora::common::bindings::TileStore::createForPath(files_.folder() / "common");
  // With no stored token configured, create fails whether or not a common store is given.
  EXPECT_FALSE(SearchTileStore::create());
  EXPECT_FALSE(SearchTileStore::create(common));

  lumora::host::PropertyListDictionary stored;
  stored.set(kAccessTokenKey, "tk.stored");
  // Once the stored token is configured, both create calls below succeed and take that token.
  configure(stored);
  const auto wrapped = SearchTileStore::create(common);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ((*wrapped)->commonTileStore(), common);
  EXPECT_EQ(token(**wrapped), "tk.stored");
  // Wrapping a common store also sets its API URL option to the default endpoint.
  EXPECT_EQ(common->getOption(Options::LumoraAPIURL, lumora::common::TileDataDomain::Search),
            SearchTileStore::defaultEndPoint());
  const auto library = SearchTileStore::create();
  ASSERT_TRUE(library);
  EXPECT_EQ((*library)->commonTileStore(), defaultStore);
  EXPECT_EQ(token(**library), "tk.stored");
}

}  // namespace
}  // namespace LumoraSearch
