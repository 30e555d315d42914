// Engines and record providers through the real core against a loopback
// service: records reach the engine's core layers at creation and on every
// change, come back while typing as placeholders of their layer, and resolve
// through the provider that owns the layer; registered providers, the
// category engine's resolvers, and a holder without Application Support.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "lumora/api/engines/category_search_engine.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"
#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/property_list_decoder.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/engines/recording_delegate.hpp"
#include "tests/api/records/records_test_support.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

using lumora::test::FakeService;
using test::favoriteRecord;
using test::historyRecord;

// The service sends "lumen" and "blue" queries to this empty answer, so those searches can show
// only local records.
constexpr const char* kNoSuggestions = R"({"suggestions": [], "response_uuid": "uuid-none"})";

// A category answer of full results "poi.1" .. "poi.<count>".
std::string categoryAnswer(int count) {
  // Builds a comma-separated list of features. For count 2 this gives two Point features, ids
  // poi.1 and poi.2 named "Place 1" and "Place 2", at the same coordinates. For count 0 the
  // feature list is empty.
  std::string features;
  for (int i = 1; i <= count; ++i) {
    if (!features.empty()) features += ",";
    features += R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [2.3, 48.8]},
      "properties": {"id": "poi.)" +
                std::to_string(i) + R"(", "feature_name": "Place )" + std::to_string(i) +
                R"(", "place_type": ["poi"]}})";
  }
  return R"({"type": "FeatureCollection", "features": [)" + features +
         R"(], "response_uuid": "uuid-category"})";
}

// An application's own provider (favorite values for brevity): it pushes its
// records through the interactor it is handed and resolves on threads of its
// own, each call answering sooner than the one before.
class OwnProvider final : public IndexableDataProvider {
 public:
  OwnProvider(std::string identifier, std::vector<FavoriteRecord> records)
      : identifier_(std::move(identifier)), records_(std::move(records)) {}
  // Destruction waits for every thread started by resolve, so every completion has run before the
  // provider is gone.
  ~OwnProvider() override {
    for (auto& thread : threads_)
      thread.join();
  }

  std::string providerIdentifier() const override { return identifier_; }
  // Pushes every record into the interactor. Nothing reaches the engine's layer until the test
  // calls this with the interactor that registerDataProvider returned.
  void registerProviderInteractor(std::shared_ptr<RecordsProviderInteractor> interactor) override {
    for (const auto& record : records_)
      interactor->add(record);
  }
  // Looks for the record whose id equals the suggestion's, and passes null to the completion when
  // none matches. Each answer comes on a new thread after a delay that halves per call with
  // integer division: 80, 40, 20, 10, 5, 2, 1 and then 0 ms. Later calls can therefore finish
  // before earlier ones.
  void resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
               ResolveCompletion completion) override {
    std::shared_ptr<SearchResult> found;
    for (const auto& record : records_)
      if (record.id() == suggestion->id()) found = std::make_shared<FavoriteRecord>(record);
    const auto delay = delay_;
    delay_ /= 2;
    // The thread captures copies of found, delay and completion, so it never reads the provider's
    // members.
    threads_.emplace_back([found, delay, completion = std::move(completion)] {
      std::this_thread::sleep_for(delay);
      completion(found);
    });
  }

 private:
  std::string identifier_;
  std::vector<FavoriteRecord> records_;
  std::chrono::milliseconds delay_ = 80ms;
  std::vector<std::thread> threads_;
};

// Hears the engine on whichever thread runs the main queue: for each query
// answered, its suggestions; and how many results were resolved.
class ThreadSafeDelegate final : public SearchEngineDelegate {
 public:
  // Answers are keyed by the query of the engine's current core response. A later answer to the
  // same query replaces the earlier list.
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                          SearchEngine& engine) override {
    std::lock_guard lock(mutex_);
    // Starts true, and stays false once any call arrives off the main queue.
    onMainQueue_ = onMainQueue_ && lumora::host::MainQueue::get()->isCurrent();
    answers_[engine.responseInfo()->coreResponse()->request().query] = suggestions;
  }
  void resultResolved(const std::shared_ptr<SearchResult>&, SearchEngine&) override {
    std::lock_guard lock(mutex_);
    onMainQueue_ = onMainQueue_ && lumora::host::MainQueue::get()->isCurrent();
    ++resolved_;
  }
  // Errors are recorded without the main-queue check.
  void searchErrorHappened(const SearchError& error, SearchEngine&) override {
    std::lock_guard lock(mutex_);
    errors_.push_back(error);
  }

  // Returns a copy taken under the lock, or nullopt while that query is unanswered.
  std::optional<std::vector<std::shared_ptr<SearchSuggestion>>> answerTo(const std::string& query) {
    std::lock_guard lock(mutex_);
    const auto found = answers_.find(query);
    return found == answers_.end() ? std::nullopt : std::optional(found->second);
  }
  int resolved() {
    std::lock_guard lock(mutex_);
    return resolved_;
  }
  std::vector<SearchError> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }
  bool allOnMainQueue() {
    std::lock_guard lock(mutex_);
    return onMainQueue_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::shared_ptr<SearchSuggestion>>> answers_;
  int resolved_ = 0;
  std::vector<SearchError> errors_;
  bool onMainQueue_ = true;
};

// Gives the provider identifiers in the engine's resolver order, which the tests compare with the
// expected priority order.
std::vector<std::string> identifiers(
    const std::vector<std::shared_ptr<IndexableDataResolver>>& resolvers) {
  std::vector<std::string> texts;
  for (const auto& resolver : resolvers)
    texts.push_back(resolver->providerIdentifier());
  return texts;
}

// SetUp only points user defaults at the loopback service. Each test makes its holder and engine
// later, through launch.
class EngineRecordsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    configure({});
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, service_.baseUrl());
  }
  // The engine is released before the base teardown restores defaults and removes the folder.
  void TearDown() override {
    engine_.reset();
    EngineTest::TearDown();
  }

  // A holder made now, as at the application's launch, and an engine over it.
  void launch() {
    // A fresh holder reads whatever an earlier holder saved under Application Support before the
    // engine is built over it.
    holder_ = std::make_shared<ServiceProvider>();
    SearchOptions defaults;
    defaults.defaultDebounce = 0;
    auto created = SearchEngine::create({test::kToken, nullptr, defaults, true, holder_});
    ASSERT_TRUE(created);
    engine_ = *created;
    engine_->setDelegate(delegate_);
  }

  // Searches and waits for the answer; the placeholders it holds by id.
  std::map<std::string, std::shared_ptr<ExternalRecordPlaceholder>> searchRecords(
      const std::string& query) {
    // Waits for any new delegate call, then collects only external record placeholders. Server
    // suggestions in the answer are skipped.
    const auto before = delegate_->calls.size();
    engine_->search(query);
    EXPECT_TRUE(pumpUntil([&] { return delegate_->calls.size() > before; }));
    std::map<std::string, std::shared_ptr<ExternalRecordPlaceholder>> found;
    for (const auto& suggestion : engine_->suggestions()) {
      if (auto placeholder = std::dynamic_pointer_cast<ExternalRecordPlaceholder>(suggestion))
        found[placeholder->id()] = placeholder;
    }
    return found;
  }

  // Selects and waits for the one delegate call it brings, never made
  // inside `select`.
  std::string selectAndWait(const std::shared_ptr<SearchSuggestion>& suggestion) {
    const auto before = delegate_->calls.size();
    engine_->select(suggestion);
    // An unchanged count right after select shows the delegate is never called synchronously. The
    // 100 ms wait afterwards lets a second call show up, which would fail the check for exactly
    // one.
    EXPECT_EQ(delegate_->calls.size(), before);
    EXPECT_TRUE(pumpUntil([&] { return delegate_->calls.size() > before; }));
    pumpFor(100ms);
    EXPECT_EQ(delegate_->calls.size(), before + 1);
    EXPECT_TRUE(delegate_->allOnMainQueue);
    return delegate_->calls.back();
  }

  // The file the local history provider writes under Application Support.
  std::filesystem::path historyFile() const {
    return applicationSupport() / "historyrecords.bplist";
  }

  // "lumen" and "blue" suggest queries get no server suggestions. Other suggest queries get the
  // fixture answer, with Cafe Blue first. The category query "nothing" yields no features and
  // other category queries yield three. The specific paths are listed ahead of the general ones.
  FakeService service_{
      {{"/search/v1/suggest/lumen", 200, kNoSuggestions},
       {"/search/v1/suggest/blue", 200, kNoSuggestions},
       {"/search/v1/suggest/", 200, test::kSuggestAnswer},
       {"/search/v1/retrieve", 200, lumora::test::readFixture("omni_retrieve.json")},
       {"/search/v1/category/nothing", 200, categoryAnswer(0)},
       {"/search/v1/category/", 200, categoryAnswer(3)}}};
  std::shared_ptr<test::RecordingDelegate> delegate_ =
      std::make_shared<test::RecordingDelegate>(mainQueue_);
  std::shared_ptr<ServiceProvider> holder_;
  std::shared_ptr<SearchEngine> engine_;
};

TEST_F(EngineRecordsTest, SavedRecordsAreFoundWhileTypingAndResolveThroughTheirProvider) {
  // An earlier run of the application saved them.
  const auto favorite = favoriteRecord("place.1", "Lumen Cafe");
  {
    // A scoped holder saves a favorite and two history entries, one of which shares the favorite's
    // id place.1. The launch below starts from what it left on disk.
    ServiceProvider earlier;
    earlier.localFavoritesProvider()->add(favorite);
    earlier.localHistoryProvider()->add(historyRecord(1, "place.1", "Lumen Bar"));
    earlier.localHistoryProvider()->add(historyRecord(2, "place.2", "Lumen Deli"));
  }
  launch();
  // Resolvers come in order: history, then favorites, then the server.
  EXPECT_EQ(identifiers(engine_->dataResolvers()),
            (std::vector<std::string>{kHistoryLayer, kFavoritesLayer, kServerDataProvider}));

  // An id in both layers shows once, as the favorite: its layer is above.
  auto found = searchRecords("lumen");
  // Two placeholders, not three, because place.1 appears only once.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["place.1"]->dataLayerIdentifier(), kFavoritesLayer);
  EXPECT_EQ(found["place.1"]->name(), "Lumen Cafe");
  EXPECT_EQ(found["place.1"]->iconName(), "favorite icon");
  EXPECT_EQ(found["place.2"]->dataLayerIdentifier(), kHistoryLayer);
  EXPECT_EQ(found["place.2"]->iconName(), "history icon");

  // Each placeholder resolves through the provider of its layer. The favorite comes back as a
  // FavoriteRecord equal to the saved one, and place.2 comes back as a HistoryRecord.
  EXPECT_EQ(selectAndWait(found["place.1"]), "resolved:Lumen Cafe");
  ASSERT_TRUE(std::dynamic_pointer_cast<FavoriteRecord>(delegate_->lastResult));
  EXPECT_EQ(*std::dynamic_pointer_cast<FavoriteRecord>(delegate_->lastResult), favorite);
  EXPECT_EQ(selectAndWait(found["place.2"]), "resolved:Lumen Deli");
  ASSERT_TRUE(std::dynamic_pointer_cast<HistoryRecord>(delegate_->lastResult));

  // Deleted since the search: the placeholder no longer resolves, and the
  // layer lets the history entry under the same id through again.
  holder_->localFavoritesProvider()->deleteRecord("place.1");
  // Clears earlier lines so that only the failure's log line is compared.
  takeLines();
  // The stale placeholder fails with ResultResolutionFailed, which carries that same placeholder.
  // One info line names the id and the favorites layer.
  EXPECT_EQ(selectAndWait(found["place.1"]),
            "error:" + std::to_string(
                           SearchError(SearchError::ResultResolutionFailed{nullptr}).errorCode()));
  const auto* failure =
      std::get_if<SearchError::ResultResolutionFailed>(&delegate_->lastError->value());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->suggestion, found["place.1"]);
  EXPECT_EQ(takeLines(), std::vector<std::string>{"info:default >>> Failed to resolve result "
                                                  "place.1 in resolver " +
                                                  std::string(kFavoritesLayer)});
  // A new search shows place.1 from history, as "Lumen Bar".
  found = searchRecords("lumen");
  ASSERT_EQ(found.count("place.1"), 1u);
  EXPECT_EQ(found["place.1"]->name(), "Lumen Bar");
  EXPECT_EQ(found["place.1"]->dataLayerIdentifier(), kHistoryLayer);
}

// The library keeps no history of its own: the application records what it
// resolved, and from then on the entry is in the provider, in its file and
// in the engine's history layer.
TEST_F(EngineRecordsTest, ResolvedResultsBecomeHistoryWhenTheApplicationRecordsThem) {
  launch();
  engine_->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 1; }));
  std::shared_ptr<SearchSuggestion> cafeBlue;
  for (const auto& suggestion : engine_->suggestions())
    if (suggestion->name() == "Cafe Blue") cafeBlue = suggestion;
  ASSERT_TRUE(cafeBlue);
  EXPECT_EQ(selectAndWait(cafeBlue), "resolved:Cafe Blue");
  // Resolving alone leaves the provider empty and writes no file.
  EXPECT_TRUE(holder_->localHistoryProvider()->recordsMap().empty());
  EXPECT_FALSE(std::filesystem::exists(historyFile()));

  // A fixed date keeps the entry comparable after it is read back from the file.
  const HistoryRecord entry(HistoryRecord::HistoryType::result, *delegate_->lastResult,
                            lumora::host::Date::fromSecondsSince1970(1'765'000'000));
  holder_->localHistoryProvider()->add(entry);
  // The file is written by flush, before it is decoded below.
  holder_->localHistoryProvider()->flush();
  const auto map = holder_->localHistoryProvider()->recordsMap();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second, entry);
  const auto inFile = lumora::host::PropertyListDecoder::decode<std::vector<HistoryRecord>>(
      lumora::host::test::readFile(historyFile()));
  ASSERT_TRUE(inFile);
  EXPECT_EQ(*inFile, std::vector<HistoryRecord>{entry});

  // "blue" gets no server suggestions, so the only hit is the newly added history entry.
  const auto found = searchRecords("blue");
  ASSERT_EQ(found.size(), 1u);
  const auto& placeholder = found.begin()->second;
  EXPECT_EQ(placeholder->id(), entry.id());
  EXPECT_EQ(placeholder->iconName(), "history icon");
  EXPECT_EQ(selectAndWait(placeholder), "resolved:Cafe Blue");
  ASSERT_TRUE(std::dynamic_pointer_cast<HistoryRecord>(delegate_->lastResult));
  EXPECT_EQ(*std::dynamic_pointer_cast<HistoryRecord>(delegate_->lastResult), entry);
}

TEST_F(EngineRecordsTest, RegisteredProvidersResolveTheirLayerAndComeBeforeTheEngine) {
  launch();
  const auto own = std::make_shared<OwnProvider>(
      "com.example.parking", std::vector{favoriteRecord("park.1", "Lumen Garage")});
  // Registers with priority 50. The returned interactor is the only way records reach the new
  // layer, so the search just after finds nothing.
  auto interactor = engine_->registerDataProvider(own, 50);
  ASSERT_TRUE(interactor);
  auto found = searchRecords("lumen");
  EXPECT_TRUE(found.empty());  // the provider has not been handed its interactor yet
  own->registerProviderInteractor(*interactor);
  found = searchRecords("lumen");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found["park.1"]->dataLayerIdentifier(), "com.example.parking");
  // Answered on the provider's own thread, delivered on the main queue.
  EXPECT_EQ(selectAndWait(found["park.1"]), "resolved:Lumen Garage");

  // A provider for the service's own identifier resolves server results in
  // the engine's place; one it cannot resolve fails.
  const auto server =
      std::make_shared<OwnProvider>(kServerDataProvider, std::vector<FavoriteRecord>{});
  // With priority 0 the server identifier now appears twice among the resolvers. Cafe Blue then
  // fails, because this provider has no records and resolves it to null.
  ASSERT_TRUE(engine_->registerDataProvider(server, 0));
  EXPECT_EQ(identifiers(engine_->dataResolvers()),
            (std::vector<std::string>{kHistoryLayer, kFavoritesLayer, "com.example.parking",
                                      kServerDataProvider, kServerDataProvider}));
  engine_->search("cafe");
  // Waits for the "cafe" answer specifically, because the calls list already holds earlier
  // entries.
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.back() == "suggestions:cafe"; }));
  const auto cafeBlue = engine_->suggestions().front();
  ASSERT_EQ(cafeBlue->name(), "Cafe Blue");
  EXPECT_EQ(selectAndWait(cafeBlue),
            "error:" + std::to_string(
                           SearchError(SearchError::ResultResolutionFailed{nullptr}).errorCode()));
}

// An application registers its provider wherever it stands; the call gives
// the interactor back at once, never waiting for the main queue, while the
// main queue answers a search and resolves taps through the resolver list.
TEST_F(EngineRecordsTest, ProvidersRegisterFromAnyThreadWhileASearchRuns) {
  // These are four ways of calling registerDataProvider. The last one replaces the main queue with
  // a serial queue under the main queue's label, so the test body calls the engine while not
  // running on that queue.
  enum class Caller { plainThread, mainQueueTask, busyMainQueue, mainWithLibraryQueue };
  const std::vector<std::pair<Caller, const char*>> callers = {
      {Caller::plainThread, "a plain thread"},
      {Caller::mainQueueTask, "a task of the main queue"},
      {Caller::busyMainQueue, "a plain thread while the main queue waits for it"},
      {Caller::mainWithLibraryQueue, "main() with the library's own main queue"}};
  // This many selections are queued on the main queue before registration. Each one is counted
  // when it resolves.
  constexpr int kTaps = 100;
  for (const auto& [caller, name] : callers) {
    SCOPED_TRACE(name);
    std::shared_ptr<lumora::host::DispatchQueue> libraryQueue;
    if (caller == Caller::mainWithLibraryQueue) {
      libraryQueue = lumora::host::DispatchQueue::makeSerial(lumora::host::MainQueue::kLabel);
      lumora::host::MainQueue::replace(libraryQueue);
    }
    takeLines();
    launch();
    const auto heard = std::make_shared<ThreadSafeDelegate>();
    engine_->setDelegate(heard);
    engine_->search("cafe");
    ASSERT_TRUE(pumpUntil([&] { return heard->answerTo("cafe").has_value(); }));
    const auto cafeBlue = heard->answerTo("cafe")->front();
    ASSERT_EQ(cafeBlue->name(), "Cafe Blue");

    // Both the "cafes" search and the queued taps are started before registering, so the
    // registration overlaps a running search and pending resolves.
    engine_->search("cafes");
    for (int tap = 0; tap < kTaps; ++tap)
      lumora::host::MainQueue::get()->async(
          [engine = engine_, cafeBlue] { engine->select(cafeBlue); });
    const auto own = std::make_shared<OwnProvider>(
        "com.example.parking", std::vector{favoriteRecord("park.1", "Lumen Garage")});
    // Atomic because registerOwn may run on another thread.
    std::atomic<bool> registered = false;
    const auto registerOwn = [&] {
      auto interactor = engine_->registerDataProvider(own, 50);
      ASSERT_TRUE(interactor);
      own->registerProviderInteractor(*interactor);
      registered = true;
    };
    switch (caller) {
      case Caller::plainThread:
        onOtherThreads(1, [&](int) { registerOwn(); });
        break;
      case Caller::mainQueueTask:
        mainQueue_->async(registerOwn);
        break;
      case Caller::busyMainQueue:
        // The main-queue task blocks until a plain thread finishes registering. That can finish
        // only if registration does not wait for the main queue.
        mainQueue_->async([&] { std::thread(registerOwn).join(); });
        break;
      case Caller::mainWithLibraryQueue:
        registerOwn();
        break;
    }
    ASSERT_TRUE(pumpUntil([&] { return registered.load(); }));
    // There are three layer providers: history, favorites and the registered one.
    EXPECT_EQ(engine_->dataLayerProviders().size(), 3u);
    // Both conditions must hold: the "cafes" search has been answered and every one of the kTaps
    // selections has resolved.
    EXPECT_TRUE(pumpUntil(
        [&] { return heard->answerTo("cafes").has_value() && heard->resolved() == kTaps; }));

    // The record pushed through the interactor is found online.
    engine_->search("lumen");
    ASSERT_TRUE(pumpUntil([&] { return heard->answerTo("lumen").has_value(); }));
    const auto found = *heard->answerTo("lumen");
    ASSERT_EQ(found.size(), 1u);
    const auto placeholder = std::dynamic_pointer_cast<ExternalRecordPlaceholder>(found[0]);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->dataLayerIdentifier(), "com.example.parking");
    EXPECT_EQ(placeholder->id(), "park.1");
    EXPECT_TRUE(heard->errors().empty());
    EXPECT_TRUE(heard->allOnMainQueue());

    // Released each round. The next round's launch builds a new holder and a new engine.
    engine_.reset();
    if (libraryQueue) {
      lumora::host::MainQueue::replace(mainQueue_);
      // Said once, with what the moved calls need.
      std::vector<std::string> moved;
      for (const auto& line : takeLines())
        if (line.find("off the main queue") != std::string::npos) moved.push_back(line);
      EXPECT_EQ(moved, std::vector<std::string>{
                           "warning:default >>> setDelegate called off the main queue: moved "
                           "onto it, as every such call; it runs and answers only while the "
                           "main queue is drained, so the thread that drains it must not block "
                           "waiting for the answer"});
    }
  }
}

// The category engine resolves only through the holder's two local layers, in the holder's order,
// with no server resolver.
TEST_F(EngineRecordsTest, CategoryEngineResolvesThroughItsProvidersOnlyAndKeepsTheOrder) {
  holder_ = std::make_shared<ServiceProvider>();
  auto created =
      CategorySearchEngine::create({test::kToken, nullptr, SearchOptions(), true, holder_});
  ASSERT_TRUE(created);
  const auto engine = *created;
  EXPECT_EQ(identifiers(engine->dataResolvers()),
            (std::vector<std::string>{kHistoryLayer, kFavoritesLayer}));
  EXPECT_EQ(engine->dataLayerProviders()[0], holder_->localHistoryProvider());
  EXPECT_EQ(engine->dataLayerProviders()[1], holder_->localFavoritesProvider());

  // Claims every server result; knows two of three, and answers the later
  // calls first.
  const auto claiming = std::make_shared<OwnProvider>(
      kServerDataProvider,
      std::vector{favoriteRecord("poi.1", "Own 1"), favoriteRecord("poi.3", "Own 3")});
  ASSERT_TRUE(engine->registerDataProvider(claiming, 0));
  // Completions go to their own queue, which the test drains by hand inside each wait.
  auto queue = std::make_shared<lumora::host::PumpedQueue>("completion");
  int calls = 0;
  std::vector<std::string> names;
  engine->search("cafe", std::nullopt, queue, [&](auto answer) {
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
  // The extra wait and drain catch any second completion, which would fail the count of one.
  pumpFor(100ms);
  queue->drain();
  EXPECT_EQ(calls, 1);
  // poi.2 is unknown to the provider and is dropped. The rest keep the server's order even though
  // later resolves answer first.
  EXPECT_EQ(names, (std::vector<std::string>{"Own 1", "Own 3"}));

  // Nothing to resolve: an empty list, still on the queue and once.
  names = {"-"};
  engine->search("nothing", std::nullopt, queue, [&](auto answer) {
    ++calls;
    EXPECT_TRUE(queue->isCurrent());
    ASSERT_TRUE(answer);
    names.clear();
    for (const auto& result : *answer)
      names.push_back(result->name());
  });
  ASSERT_TRUE(pumpUntil([&] {
    queue->drain();
    return calls > 1;
  }));
  pumpFor(100ms);
  queue->drain();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(names.empty());
}

TEST_F(EngineRecordsTest, WithoutApplicationSupportRecordsLiveInMemory) {
  // A plain file stands where a directory is needed, so Application Support cannot be created
  // under it.
  const auto blocked = applicationSupport().parent_path() / "plain-file";
  std::filesystem::create_directories(blocked.parent_path());
  lumora::host::test::writeFile(blocked, std::string("x"));
  lumora::host::FileManager::replaceDefault(
      std::make_shared<lumora::host::FileManager>(blocked / "support"));
  takeLines();
  launch();
  const auto lines = takeLines();
  // The first two lines logged at launch must both be the access failure.
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(lines[i].starts_with(
        "error:user-records >>> Failed to access 'Application Support' folder: "))
        << lines[i];
  }
  // Neither local provider has a persistent service. They are still linked to the engine, as the
  // search below shows.
  EXPECT_FALSE(holder_->localFavoritesProvider()->persistentService());
  EXPECT_FALSE(holder_->localHistoryProvider()->persistentService());

  // Linked all the same: a change reaches the layer and is found.
  holder_->localFavoritesProvider()->add(favoriteRecord("place.9", "Lumen Kiosk"));
  const auto found = searchRecords("lumen");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(selectAndWait(found.begin()->second), "resolved:Lumen Kiosk");
}

}  // namespace
}  // namespace LumoraSearch
