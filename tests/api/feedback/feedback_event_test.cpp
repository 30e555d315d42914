// Feedback events and their attributes without an engine: what kind of
// event each report makes, the template texts accepted from the core, and
// the attributes added for records, responses and the event's own fields.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/feedback/feedback_manager.hpp"
#include "lumora/api/logging/logger.hpp"
#include "lumora/api/records/favorite_record.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/values/core_search_result_response.hpp"
#include "tests/api/feedback/json_keys.hpp"
#include "tests/api/values/core_answer_builder.hpp"

namespace LumoraSearch {
namespace {

using Json = nlohmann::json;
namespace core = lumora::search;

// A suggestion the application made itself, not from a core answer.
class PlainSuggestion final : public SearchSuggestion {
 public:
  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  // Reports index 3, yet record attributes below send -1 for this suggestion.
  std::optional<int64_t> serverIndex() const override { return 3; }
  const OptionalText& descriptionText() const override { return none_; }
  const OptionalTexts& categories() const override { return noTexts_; }
  const std::optional<Address>& address() const override { return address_; }
  const OptionalText& iconName() const override { return none_; }
  SearchSuggestType suggestionType() const override { return SearchSuggestType::POI(); }
  SearchRequestOptions searchRequest() const override { return {"q", std::nullopt}; }
  std::optional<double> distance() const override { return std::nullopt; }
  bool batchResolveSupported() const override { return false; }

 private:
  std::string id_ = "plain-1";
  std::string name_ = "Plain";
  OptionalText none_;
  OptionalTexts noTexts_;
  std::optional<Address> address_;
};

// A core result seen through another implementation than the core link's.
class ForeignResult final : public CoreSearchResultProtocol {
 public:
  // Forwards every member to the wrapped core result. It reports the same data but is not the core
  // link's own result type.
  explicit ForeignResult(std::shared_ptr<const CoreSearchResultProtocol> inner)
      : inner_(std::move(inner)) {}
  const std::string& id() const override { return inner_->id(); }
  const std::vector<core::ResultType>& types() const override { return inner_->types(); }
  const std::vector<std::string>& names() const override { return inner_->names(); }
  const std::vector<std::string>& languages() const override { return inner_->languages(); }
  const std::optional<std::string>& descrAddress() const override { return inner_->descrAddress(); }
  std::optional<Coordinate> center() const override { return inner_->center(); }
  std::optional<double> eta() const override { return inner_->eta(); }
  const OptionalTexts& categories() const override { return inner_->categories(); }
  const std::optional<std::string>& icon() const override { return inner_->icon(); }
  const std::optional<std::vector<core::RoutablePoint>>& routablePoints() const override {
    return inner_->routablePoints();
  }
  const std::optional<core::SuggestAction>& action() const override { return inner_->action(); }
  std::optional<int64_t> serverIndex() const override { return inner_->serverIndex(); }
  std::optional<double> distance() const override { return inner_->distance(); }
  const std::optional<std::vector<core::SearchAddress>>& addresses() const override {
    return inner_->addresses();
  }
  const std::optional<std::string>& matchingName() const override { return inner_->matchingName(); }
  const std::optional<core::ResultMetadata>& metadata() const override {
    return inner_->metadata();
  }
  std::optional<core::ResultAccuracy> accuracy() const override { return inner_->accuracy(); }
  const std::optional<std::string>& layer() const override { return inner_->layer(); }
  const std::optional<std::string>& userRecordID() const override { return inner_->userRecordID(); }

 private:
  std::shared_ptr<const CoreSearchResultProtocol> inner_;
};

// Lends a real core engine, on an address where nothing answers.
class CoreEngineDelegate final : public FeedbackManagerDelegate {
 public:
  std::shared_ptr<core::LocationProvider> locationProviderWrapper() const override {
    // No location provider is lent.
    return nullptr;
  }
  std::shared_ptr<CoreSearchEngineProtocol> engine() const override { return engine_; }

 private:
  // Port 9 on loopback, where nothing answers. The engine exists only to give the manager a core
  // engine to work with.
  std::shared_ptr<CoreSearchEngineProtocol> engine_ =
      makeCoreSearchEngine(std::make_shared<core::SearchEngine>(
          core::EngineOptions{"token", "http://127.0.0.1:9", core::ApiType::Omni, {}, {}},
          nullptr));
};

using test::keysOf;

class FeedbackEventTest : public ::testing::Test {
 protected:
  // A core answer with a server result, an unnamed-address result and a
  // category, as engines receive it.
  static test::Converted answer() {
    // The category gets its own id and name so it can be told from the full result. It comes last,
    // so it is the last suggestion.
    auto category = test::coreResult({core::ResultType::Category});
    category.id = "cat.1";
    category.names = {"Cafes"};
    return test::convert(test::coreResponse({test::fullCoreResult(1), category}));
  }

  // Each test gets a fresh manager, with "<Not available>" as the text for absent values.
  std::shared_ptr<FeedbackManager> manager_ =
      std::make_shared<FeedbackManager>(std::make_shared<EventsManager>(), "<Not available>");
};

TEST_F(FeedbackEventTest, ReasonsMatchTheirRawTextsExactly) {
  std::vector<std::string> texts;
  // allReasons is walked in its declared order, which must match the raw texts listed.
  for (auto reason : FeedbackEvent::allReasons)
    texts.emplace_back(FeedbackEvent::rawValue(reason));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"incorrect_name", "incorrect_address", "incorrect_location",
                                      "cannot_find", "other_result_issue"}));
  for (auto reason : FeedbackEvent::allReasons)
    EXPECT_EQ(FeedbackEvent::reasonFromRawValue(FeedbackEvent::rawValue(reason)), reason);
  // Matching is case-sensitive, so a capital C is not a reason, and empty text is none.
  EXPECT_EQ(FeedbackEvent::reasonFromRawValue("Cannot_find"), std::nullopt);
  EXPECT_EQ(FeedbackEvent::reasonFromRawValue(""), std::nullopt);
}

TEST_F(FeedbackEventTest, EachReportMakesTheEventOfItsKind) {
  const auto converted = answer();
  const auto served = converted.results.front();
  const auto categorySuggestion = converted.suggestions.back();
  const auto history = std::make_shared<HistoryRecord>(HistoryRecord::HistoryType::result, *served,
                                                       lumora::host::Date::now());
  const auto favorite = std::make_shared<FavoriteRecord>("fav", "Fav", *served);
  // The plain miss uses the served result's own core response with no suggestion. The category
  // miss pairs that response with the category suggestion.
  const SearchResponseInfo plainMiss(std::dynamic_pointer_cast<const CoreResponseProvider>(served)
                                         ->originalResponse()
                                         .coreResponse,
                                     nullptr);
  const SearchResponseInfo categoryMiss(plainMiss.coreResponse(), categorySuggestion);

  struct Case {
    std::string label;
    std::shared_ptr<FeedbackEvent> event;
    size_t type;  // index into FeedbackEvent::EventType
    bool reproducible;
    std::optional<std::string> reason;
  };
  // Results and suggestions served by the core are kind 1 and reproducible, while a favorite made
  // from one, by either builder, is kind 2 and not reproducible. A free-text reason is kept as
  // given, and a response event always reports cannot_find. A miss carrying a category suggestion
  // is not reproducible.
  const std::vector<Case> cases = {
      {"served result", FeedbackEvent::fromRecord(served, FeedbackEvent::Reason::missingResult, {}),
       1, true, "cannot_find"},
      {"history", FeedbackEvent::fromRecord(history, "Not a reason", {}), 4, false, "Not a reason"},
      {"favorite", FeedbackEvent::fromRecord(favorite, std::nullopt, {}), 2, false, std::nullopt},
      {"user record", FeedbackEvent::fromUserRecord(favorite, "r", {}), 2, false, "r"},
      {"served suggestion", FeedbackEvent::fromSuggestion(categorySuggestion, {}, {}), 1, true,
       std::nullopt},
      {"plain suggestion",
       FeedbackEvent::fromSuggestion(std::make_shared<PlainSuggestion>(), {}, {}), 3, false,
       std::nullopt},
      {"missed search", FeedbackEvent::fromResponse(plainMiss, "t"), 0, true, "cannot_find"},
      {"missed category", FeedbackEvent::fromResponse(categoryMiss, "t"), 0, false, "cannot_find"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.event->type().index(), c.type) << c.label;
    EXPECT_EQ(c.event->isReproducible(), c.reproducible) << c.label;
    EXPECT_EQ(c.event->reason, c.reason) << c.label;
    // No event starts with a session id, locale, orientation, screenshot or viewport.
    EXPECT_FALSE(c.event->sessionId() || c.event->keyboardLocale || c.event->deviceOrientation ||
                 c.event->screenshotData || c.event->viewPort())
        << c.label;
  }
  // The first case's kind is CoreResult, holding the served result itself.
  const auto& backed = std::get<FeedbackEvent::CoreResult>(cases[0].event->type());
  EXPECT_EQ(backed.result->id(), "poi.1");
  // The session id can be set after the event is built.
  cases[0].event->setSessionId("s");
  EXPECT_EQ(cases[0].event->sessionId(), "s");
}

TEST_F(FeedbackEventTest, AResultTheCoreDidNotMakeIsRefused) {
  const auto delegate = std::make_shared<CoreEngineDelegate>();
  // The delegate lends a core engine, so the refusal comes from the result and not from a missing
  // engine.
  manager_->setDelegate(delegate);
  const auto wrapped = wrapCoreResponse(test::coreResponse({test::fullCoreResult(1)}));
  // The response is the core link's own, but the result is a ForeignResult wrapping its front
  // result.
  const auto event = std::make_shared<FeedbackEvent>(
      FeedbackEvent::CoreResult{wrapped,
                                std::make_shared<ForeignResult>(wrapped->results()->front())},
      std::nullopt, std::nullopt, true);

  std::vector<std::string> lines;
  // The logger's level and sink are saved so they can be restored afterwards.
  const auto previousLevel = Logger::questra().level();
  Logger::questra().setLevel(LoggerLevel::debug);
  const auto previousSink =
      Logger::questra().setSink([&](const std::string& line) { lines.push_back(line); });
  const auto sent = manager_->sendEvent(event, true);
  // Restored before any ASSERT, so an early return cannot leave the logger writing into a
  // destroyed vector.
  Logger::questra().setSink(previousSink);
  Logger::questra().setLevel(previousLevel);

  ASSERT_FALSE(sent);
  // The send fails with IncorrectSearchResultForFeedback and logs exactly one debug line.
  EXPECT_EQ(sent.error(), SearchError(SearchError::IncorrectSearchResultForFeedback{}));
  EXPECT_EQ(lines, std::vector<std::string>{"debug:telemetry >>> Unable to process FeedbackEvent"});
}

// Encoding an event (its screenshot in Base64, the JSON text) never runs on
// the thread that sends it, for record events and core-backed ones alike.
TEST_F(FeedbackEventTest, EventsAreEncodedOffTheSendersThread) {
  // Records the thread of each call to addFeedbackAttributes, then defers to the base manager.
  struct ThreadRecorder final : FeedbackManager {
    using FeedbackManager::FeedbackManager;
    EventAttributes addFeedbackAttributes(EventAttributes attributes,
                                          const FeedbackEvent& event) const override {
      {
        // The threads list is shared with the test thread, so it is guarded by the mutex.
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
      }
      // Notifies after the lock is released, so the waiter can take it at once.
      encoded.notify_all();
      return FeedbackManager::addFeedbackAttributes(std::move(attributes), event);
    }
    mutable std::mutex mutex;
    mutable std::condition_variable encoded;
    mutable std::vector<std::thread::id> threads;
  };
  const auto manager =
      std::make_shared<ThreadRecorder>(std::make_shared<EventsManager>(), "<Not available>");
  const auto delegate = std::make_shared<CoreEngineDelegate>();
  manager->setDelegate(delegate);
  const auto converted = answer();
  const auto favorite = std::make_shared<FavoriteRecord>(
      "fav-1", "Home", std::nullopt, Coordinate{52.5, 13.4}, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, SearchResultType::POI(),
      SearchRequestOptions("", std::nullopt), std::nullopt);
  const auto recordEvent = FeedbackEvent::fromRecord(favorite, std::nullopt, std::nullopt);
  // A screenshot of 1 MiB gives the encoder real work.
  recordEvent->screenshotData = std::vector<uint8_t>(1u << 20, 7);
  ASSERT_TRUE(manager->sendEvent(recordEvent, true));
  // The second event is core-backed, made from the first suggestion of the converted answer.
  ASSERT_TRUE(manager->sendEvent(
      FeedbackEvent::fromSuggestion(converted.suggestions.front(), std::nullopt, std::nullopt),
      true));

  // The lock stays held through the checks below, after the wait takes it back.
  std::unique_lock lock(manager->mutex);
  // Waits up to 30 seconds for both calls. The predicate covers spurious wakeups and a notify sent
  // before the wait began.
  ASSERT_TRUE(manager->encoded.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return manager->threads.size() == 2; }));
  // Neither call ran on the test thread, which sent both events.
  for (const auto thread : manager->threads)
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(FeedbackEventTest, CoreTemplatesMustBeObjectsWithATextEvent) {
  // The template's event value becomes the name. The event, created and userAgent keys are
  // dropped, and every other key is kept as an attribute.
  const auto parsed = EventsManager::parseEventTemplate(
      R"({"event": "search.feedback", "created": "x", "userAgent": "y", "endpoint": "e",
          "types": [1, 2]})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->name, "search.feedback");
  EXPECT_EQ(parsed->attributes, (Json{{"endpoint", "e"}, {"types", {1, 2}}}));

  // Refused inputs: an array, a non-string event, no event key, truncated JSON, empty text, and a
  // string holding an invalid UTF-8 byte.
  for (const std::string bad : {R"(["event"])", R"({"event": 5})", R"({"name": "x"})",
                                R"({"event": "x")", "", "{\"event\": \"\xff\"}"}) {
    const auto failed = EventsManager::parseEventTemplate(bad);
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error(), SearchError(SearchError::IncorrectEventTemplate{})) << bad;
  }

  // A local template holds only event, created and userAgent.
  const auto local = EventsManager::makeEventTemplate("search.feedback");
  EXPECT_EQ(keysOf(local), (std::set<std::string>{"event", "created", "userAgent"}));
  EXPECT_EQ(local["userAgent"], "questra-ios/1.0.0-rc.8");
  EXPECT_TRUE(std::regex_match(local["created"].get<std::string>(),
                               std::regex("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$")));
}

TEST_F(FeedbackEventTest, RecordEventsReportTheirRecordAndOwnFields) {
  const auto favorite = std::make_shared<FavoriteRecord>(
      "fav-1", "Home", std::nullopt, Coordinate{52.5, 13.4}, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, SearchResultType::POI(),
      SearchRequestOptions("", std::nullopt), std::nullopt);
  // These are keys an earlier event may have left. This event sets none of them, so all three must
  // be removed.
  Json withStale = {{"feedbackText", "old"}, {"appMetadata", "old"}, {"screenshot", "old"}};

  // A user-record event with no reason and no text.
  const auto userRecord = FeedbackEvent::fromUserRecord(favorite, std::nullopt, std::nullopt);
  // The box is 1 degree wide and 0.5 high; 360/1 and 180/0.5 are both 360, so the zoom is
  // log2(360). The center is (13+14)/2 = 13.5 and (52+52.5)/2 = 52.25.
  userRecord->setViewPort(core::LonLatBBox{{13.0, 52.0}, {14.0, 52.5}});
  const auto sent = manager_->addFeedbackAttributes(withStale, *userRecord);
  // feedbackText, appMetadata and screenshot are absent from the set, dropped together with their
  // stale values.
  EXPECT_EQ(keysOf(sent),
            (std::set<std::string>{"resultIndex", "queryString", "resultId", "selectedItemName",
                                   "resultCoordinates", "schema", "feedbackReason", "mapZoom",
                                   "mapCenterLatitude", "mapCenterLongitude", "feedbackId"}));
  // The favorite has no address, so its name is a placeholder.
  EXPECT_EQ(sent["selectedItemName"], "<No address>");
  EXPECT_EQ(sent["feedbackReason"], "<Not available>");
  EXPECT_EQ(sent["resultCoordinates"], Json::array({13.4, 52.5}));
  EXPECT_DOUBLE_EQ(sent["mapZoom"].get<double>(), std::log2(360.0));
  EXPECT_DOUBLE_EQ(sent["mapCenterLatitude"].get<double>(), 52.25);
  EXPECT_DOUBLE_EQ(sent["mapCenterLongitude"].get<double>(), 13.5);

  const auto suggestion =
      FeedbackEvent::fromSuggestion(std::make_shared<PlainSuggestion>(), "why", "words");
  const auto fromSuggestion = manager_->addFeedbackAttributes(Json::object(), *suggestion);
  // A plain suggestion has no coordinate, so none is sent.
  EXPECT_FALSE(fromSuggestion.contains("resultCoordinates"));
  EXPECT_EQ(fromSuggestion["resultIndex"], -1);  // not the suggestion's server index
  EXPECT_EQ(fromSuggestion["selectedItemName"], "Plain");
  EXPECT_EQ(fromSuggestion["feedbackText"], "words");
}

TEST_F(FeedbackEventTest, MapZoomFollowsTheNarrowerFitOfTheViewport) {
  // As these numbers show, the zoom is log2 of the smaller of 360 over the width and 180 over the
  // height, in degrees. A 10 by 1 box gives 36 and 180, so 36. A zero width leaves the height's
  // 90, and with both sizes zero the value is log2(1.8e7).
  const std::vector<std::pair<core::LonLatBBox, double>> cases = {
      {{{0, 0}, {1, 0.5}}, std::log2(360.0)},
      {{{5, 5}, {5, 5}}, std::log2(1.8e7)},
      {{{10, 1}, {0, 0}}, std::log2(36.0)},  // corners swapped
      {{{0, 0}, {0, 2}}, std::log2(90.0)},
  };
  for (const auto& [box, zoom] : cases)
    EXPECT_DOUBLE_EQ(FeedbackManager::mapZoom(box), zoom);
}

TEST_F(FeedbackEventTest, ResponseAttributesFollowTheRequestAndTheResultList) {
  auto withTypes = [](std::vector<core::SearchResult> results) {
    auto response = test::coreResponse(std::move(results), core::Point{13.4, 52.5});
    // The cast value lies outside the named query types and is sent as "unknown".
    response.request.options.types = {core::QueryType::Poi, core::QueryType::Category,
                                      static_cast<core::QueryType>(40)};
    response.request.options.countries = std::vector<std::string>{"de"};
    response.request.options.limit = 5;
    response.request.options.bbox = core::LonLatBBox{{1, 2}, {3, 4}};
    response.request.sessionID = "sid";
    return response;
  };
  auto first = test::fullCoreResult(1);
  // An out-of-range result type also becomes "unknown" in the list.
  first.types = {core::ResultType::Address, core::ResultType::Poi,
                 static_cast<core::ResultType>(99)};
  first.externalIDs = std::unordered_map<std::string, std::string>{{"src", "7"}};
  auto bare = test::coreResult({core::ResultType::Street});
  // The bare result has no names, so its list entry has no name key.
  bare.names.clear();
  core::SearchResponse failed = withTypes({});
  // The failed response holds an error in place of results.
  failed.results = core::makeError(core::HttpError{500, "down"});

  struct Case {
    std::string label;
    core::SearchResponse response;
    bool withResult;
    std::optional<size_t> listed;  // results in searchResultsJSON; none: the template's stays
    bool removed;
  };
  // The list is rebuilt for a miss with results and for a chosen result among several. A miss with
  // none removes it, and a lone chosen result or an error keeps the template's text.
  const std::vector<Case> cases = {
      {"missed, no results", withTypes({}), false, std::nullopt, true},
      {"missed, one result", withTypes({first}), false, 1, false},
      {"chosen of one", withTypes({first}), true, std::nullopt, false},
      {"chosen of two", withTypes({first, bare}), true, 2, false},
      {"error", failed, false, std::nullopt, false},
  };
  // Stale template values. searchResultsJSON shows whether the list was replaced, kept or removed,
  // and language shows whether that key was dropped.
  const Json stale = {{"searchResultsJSON", "from template"}, {"language", "old"}};
  for (const auto& c : cases) {
    const auto wrapped = wrapCoreResponse(c.response);
    std::shared_ptr<const CoreSearchResultProtocol> chosen;
    if (c.withResult) chosen = wrapped->results()->front();
    const auto sent = manager_->addResponseAttributes(stale, *wrapped, chosen, false);
    EXPECT_EQ(sent["queryString"], "caf") << c.label;
    // The request's query types are sent by name, in their order.
    EXPECT_EQ(sent["types"], Json::array({"poi", "category", "unknown"})) << c.label;
    EXPECT_EQ(sent["country"], Json::array({"de"})) << c.label;
    EXPECT_EQ(sent["limit"], 5) << c.label;
    // fuzzyMatch was never set, so no key is sent.
    EXPECT_FALSE(sent.contains("fuzzyMatch")) << c.label;
    // The box is flattened to four numbers, first corner then second.
    EXPECT_EQ(sent["bbox"], Json::array({1, 2, 3, 4})) << c.label;
    // Proximity is sent as longitude, latitude.
    EXPECT_EQ(sent["proximity"], Json::array({13.4, 52.5})) << c.label;
    EXPECT_EQ(sent["sessionIdentifier"], "sid") << c.label;
    EXPECT_EQ(sent["responseUuid"], "uuid-1") << c.label;
    // The chosen result's index is 1 though it is first in the list, so the index sent is the
    // result's own, not its position.
    EXPECT_EQ(sent["resultIndex"], c.withResult ? 1 : -1) << c.label;
    EXPECT_EQ(sent["resultId"], c.withResult ? "poi.1" : "<Not available>") << c.label;
    // language comes only with a chosen result; otherwise the stale "old" is removed.
    EXPECT_EQ(sent.contains("language"), c.withResult) << c.label;
    if (c.removed) {
      EXPECT_FALSE(sent.contains("searchResultsJSON")) << c.label;
    } else if (!c.listed) {
      EXPECT_EQ(sent["searchResultsJSON"], "from template") << c.label;
    } else {
      const auto list = Json::parse(sent["searchResultsJSON"].get<std::string>());
      EXPECT_EQ(list["multiStepSearch"], true) << c.label;
      ASSERT_EQ(list["results"].size(), *c.listed) << c.label;
      // The out-of-range type is again "unknown", and external ids and categories are copied into
      // the entry.
      EXPECT_EQ(list["results"][0]["result_type"], Json::array({"address", "poi", "unknown"}));
      EXPECT_EQ(list["results"][0]["external_ids"], (Json{{"src", "7"}}));
      EXPECT_EQ(list["results"][0]["category"], Json::array({"cafe", "food"}));
      if (*c.listed == 2) {
        // The bare street entry holds only id, language and result_type, with no name, coordinates
        // or other fields.
        EXPECT_EQ(keysOf(list["results"][1]),
                  (std::set<std::string>{"id", "language", "result_type"}));
      }
    }
  }
}

}  // namespace
}  // namespace LumoraSearch
