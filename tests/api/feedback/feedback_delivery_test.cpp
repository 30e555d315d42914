// Feedback through the real core to a loopback events endpoint: the exact
// attributes of record and core-backed events, a screenshot of many
// megabytes, where an event goes when the engine it concerns is gone, and
// what happens with no engine at all.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/feedback/feedback_manager.hpp"
#include "lumora/api/records/favorite_record.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/feedback/json_keys.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using lumora::test::FakeService;

// Only events carrying this schema count as feedback, since other events may share a batch to the
// events endpoint.
constexpr const char* kSchema = "search.feedback-2.3";
// Feedback ids must be UUIDs written in upper-case hex.
const std::regex kUpperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
// The created time is UTC to the second, with a trailing Z and no fraction.
const std::regex kCreatedUtc("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$");

// Decodes with OpenSSL, independently of the library's encoder.
std::vector<uint8_t> decodeBase64(const std::string& text) {
  // EVP_DecodeBlock writes three bytes for each four characters, so this is the most it can
  // produce.
  std::vector<uint8_t> bytes(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<int>(text.size()));
  // A negative length means the text is not Base64. The empty vector returned then fails the byte
  // comparison.
  if (length < 0) return {};
  bytes.resize(static_cast<size_t>(length));
  // EVP_DecodeBlock keeps padding as zero bytes, so one byte is dropped per trailing '='. Eight
  // characters decode to six bytes, and two '=' leave four.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
    bytes.pop_back();
  return bytes;
}

using test::keysOf;

// Engines search only with a delegate.
class QuietDelegate final : public SearchEngineDelegate {
 public:
  // Ignores every callback; the tests read the engine's own state instead.
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>&,
                          SearchEngine&) override {}
  void resultResolved(const std::shared_ptr<SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const SearchError&, SearchEngine&) override {}
};

class FeedbackDeliveryTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    configure({});
    // Both the search base URL and the events base URL point at the loopback service, so suggest
    // requests and feedback both reach it.
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, service_.baseUrl());
    settings()->set(std::string(lumora::common::kEventsBaseUrlSettingsKey),
                    lumora::feature::value(service_.baseUrl()));
  }
  void TearDown() override {
    // The settings store is persistent, so the events URL is erased to keep it from reaching later
    // tests.
    settings()->erase(std::string(lumora::common::kEventsBaseUrlSettingsKey));
    EngineTest::TearDown();
  }

  static std::shared_ptr<lumora::common::SettingsService> settings() {
    return lumora::common::SettingsServiceFactory::getInstance(
        lumora::common::SettingsServiceStorageType::Persistent);
  }

  std::shared_ptr<SearchEngine> makeEngine() {
    SearchOptions defaults;
    // A zero debounce lets a search start at once instead of after a delay.
    defaults.defaultDebounce = 0;
    auto engine = SearchEngine::create({test::kToken, nullptr, defaults, true});
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a helper that returns a value;
    // callers get null instead. The delegate is set before returning because engines search only
    // with one.
    EXPECT_TRUE(engine);
    if (!engine) return nullptr;
    (*engine)->setDelegate(delegate_);
    return *engine;
  }

  // Searches and waits for the suggestions.
  bool search(SearchEngine& engine, const std::string& query) {
    engine.search(query);
    // Waits for the answer to this very query with suggestions in it, so an earlier query's answer
    // cannot end the wait.
    return pumpUntil([&] {
      return engine.responseInfo() &&
             engine.responseInfo()->coreResponse()->request().query == query &&
             !engine.suggestions().empty();
    });
  }

  // The feedback events that reached the events endpoint so far.
  std::vector<Json> feedbackEvents() {
    std::vector<Json> events;
    for (const auto& request : service_.server().received()) {
      // Only requests to the events path carry feedback; suggest requests are skipped.
      if (!request.path.starts_with("/events/v2")) continue;
      // Every events request must carry the test token as its access_token query parameter.
      EXPECT_EQ(request.query.find("access_token")->second, test::kToken);
      const auto body = Json::parse(request.body);
      // The body is an array of events, and only those with the feedback schema are kept.
      for (const auto& event : body)
        if (event.value("schema", "") == kSchema) events.push_back(event);
    }
    return events;
  }
  // Pumps the main queue, as an application's loop does, until `count`
  // events have arrived; reads the requests again only when more came.
  std::vector<Json> waitForFeedbackEvents(size_t count, std::chrono::seconds timeout = 10s) {
    // The deadline uses the steady clock, so wall-clock changes cannot stretch or cut it.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Counted before reading, so a request arriving in between is read later.
    size_t read = service_.server().received().size();
    auto events = feedbackEvents();
    // Stops once enough events have come or the deadline passes, parsing again only when the
    // request count grew.
    while (events.size() < count && std::chrono::steady_clock::now() < end) {
      pumpFor(1ms);
      if (const size_t arrived = service_.server().received().size(); arrived != read) {
        read = arrived;
        events = feedbackEvents();
      }
    }
    // A shortfall is reported but not fatal. The events found are returned so the caller's own
    // checks still run.
    EXPECT_GE(events.size(), count);
    return events;
  }

  const std::shared_ptr<FeedbackManager>& manager() {
    // The manager is shared by every engine and test. Its delegate follows the engines made, as
    // the last test shows.
    return ServiceProvider::shared().feedbackManager();
  }

  std::shared_ptr<QuietDelegate> delegate_ = std::make_shared<QuietDelegate>();
  // The suggest route answers with the canned suggest answer, and the events route with an empty
  // object.
  FakeService service_{
      {{"/search/v1/suggest/", 200, test::kSuggestAnswer}, {"/events/v2", 200, "{}"}}};
};

TEST_F(FeedbackDeliveryTest, RecordEventArrivesWithExactlyItsAttributes) {
  auto engine = makeEngine();
  ASSERT_TRUE(search(*engine, "cafe"));
  // A favorite made from the served result: a record event.
  const auto served = std::dynamic_pointer_cast<SearchResult>(engine->suggestions().front());
  ASSERT_NE(served, nullptr);
  // The served suggestion is also a SearchResult. The favorite takes its type and request from it,
  // but has its own id, coordinate and address, which the event reports.
  Address address;
  address.houseNumber = "5";
  address.street = "Main Street";
  address.place = "Springfield";
  const auto favorite = std::make_shared<FavoriteRecord>(
      "fav-1", "Home", std::nullopt, Coordinate{52.5, 13.4}, address, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, served->type(), served->searchRequest(),
      std::nullopt);

  // The address reason is sent as incorrect_address, and the text is sent unchanged.
  const auto event = FeedbackEvent::fromRecord(favorite, FeedbackEvent::Reason::address,
                                               "secret words of the user");
  event->keyboardLocale = "de_DE";
  event->deviceOrientation = "portrait";
  event->screenshotData = std::vector<uint8_t>{0x00, 0xff, 0x10, 0x80};
  event->setSessionId("session-9");
  // True sends with autoFlush; this event is later found with Immediate priority.
  ASSERT_TRUE(manager()->sendEvent(event, true));
  event->text = "changed after sending";  // the sent copy keeps the old text

  const auto events = waitForFeedbackEvents(1);
  ASSERT_EQ(events.size(), 1u);
  const Json& sent = events[0];
  // The exact key set shows that a record event adds no language, response, request or session
  // identifier keys.
  EXPECT_EQ(keysOf(sent),
            (std::set<std::string>{"event", "created", "userAgent", "resultIndex", "queryString",
                                   "resultId", "selectedItemName", "resultCoordinates", "schema",
                                   "feedbackReason", "feedbackText", "keyboardLocale",
                                   "orientation", "screenshot", "feedbackId", "appMetadata"}));
  EXPECT_EQ(sent["event"], "search.feedback");
  EXPECT_TRUE(std::regex_match(sent["created"].get<std::string>(), kCreatedUtc));
  EXPECT_EQ(sent["userAgent"], "questra-ios/1.0.0-rc.8");
  // A record has no place in a result list, so its index is -1 and its query string is the
  // placeholder.
  EXPECT_EQ(sent["resultIndex"], -1);
  EXPECT_EQ(sent["queryString"], "<Not available>");
  EXPECT_EQ(sent["resultId"], "fav-1");
  // The selected name is the full formatted address, not the record's name "Home".
  EXPECT_EQ(sent["selectedItemName"], *address.formattedAddress(Address::full));
  // Coordinates are sent as longitude, latitude.
  EXPECT_EQ(sent["resultCoordinates"], Json::array({13.4, 52.5}));
  EXPECT_EQ(sent["schema"], kSchema);
  EXPECT_EQ(sent["feedbackReason"], "incorrect_address");
  EXPECT_EQ(sent["feedbackText"], "secret words of the user");
  EXPECT_EQ(sent["keyboardLocale"], "de_DE");
  EXPECT_EQ(sent["orientation"], "portrait");
  // The screenshot is decoded independently, so a fault in the library's encoder cannot be undone
  // by a matching decoder.
  EXPECT_EQ(decodeBase64(sent["screenshot"]), (std::vector<uint8_t>{0x00, 0xff, 0x10, 0x80}));
  EXPECT_TRUE(std::regex_match(sent["feedbackId"].get<std::string>(), kUpperUuid));
  // The session id goes into the appMetadata object, not a top-level key.
  EXPECT_EQ(sent["appMetadata"], (Json{{"sessionId", "session-9"}}));

  // Without autoFlush the event waits for the service's next batch; each
  // event has its own id. Nothing of an event reaches the log.
  ASSERT_TRUE(
      manager()->sendEvent(FeedbackEvent::fromRecord(served, std::nullopt, std::nullopt), false));
  const auto both = waitForFeedbackEvents(2);
  ASSERT_EQ(both.size(), 2u);
  // Each event gets a fresh feedback id.
  EXPECT_NE(both[0]["feedbackId"], both[1]["feedbackId"]);
  std::vector<lumora::common::EventPriority> priorities;
  // The events service keeps its recorded events, and the two feedback events are picked out by
  // their ids.
  for (const auto& recorded :
       lumora::common::EventsService::getOrCreate({test::kToken, kEngineUserAgent, std::nullopt})
           ->recordedEvents()) {
    const auto& attributes = recorded.attributes.get<lumora::feature::map>();
    const auto id = attributes.find("feedbackId");
    if (id == attributes.end()) continue;
    const auto& text = id->second.get<std::string>();
    if (text == both[0]["feedbackId"] || text == both[1]["feedbackId"])
      priorities.push_back(recorded.priority);
  }
  // A send with autoFlush is recorded as Immediate and one without as Queued, in the order they
  // were sent.
  EXPECT_EQ(priorities, (std::vector{lumora::common::EventPriority::Immediate,
                                     lumora::common::EventPriority::Queued}));
  // No log line may hold the user's feedback text.
  for (const auto& line : lines())
    EXPECT_EQ(line.find("secret words"), std::string::npos) << line;
}

TEST_F(FeedbackDeliveryTest, CoreBackedEventsStartFromTheCoreTemplate) {
  auto engine = makeEngine();
  ASSERT_TRUE(search(*engine, "cafe"));
  const auto chosen = engine->suggestions().front();  // "Cafe Blue", served by the core

  ASSERT_TRUE(
      manager()->sendEvent(FeedbackEvent::fromSuggestion(chosen, "incorrect_name", "x"), true));
  ASSERT_TRUE(
      manager()->sendEvent(FeedbackEvent::fromResponse(*engine->responseInfo(), "none"), true));
  const auto events = waitForFeedbackEvents(2);
  ASSERT_EQ(events.size(), 2u);
  // Either may arrive first.
  const bool chosenFirst = events[0].contains("language");
  const Json& result = events[chosenFirst ? 0 : 1];
  const Json& missed = events[chosenFirst ? 1 : 0];

  for (const Json* sent : {&result, &missed}) {
    // Core-backed events start from the core template, which lacks the local template's event,
    // created and userAgent keys.
    for (const char* dropped : {"event", "created", "userAgent"})
      EXPECT_FALSE(sent->contains(dropped)) << dropped;
    EXPECT_EQ((*sent)["schema"], kSchema);
    EXPECT_EQ((*sent)["queryString"], "cafe");
    // The response uuid comes from the canned suggest answer.
    EXPECT_EQ((*sent)["responseUuid"], "uuid-suggest");
    EXPECT_FALSE((*sent)["sessionIdentifier"].get<std::string>().empty());
    EXPECT_FALSE(sent->contains("appMetadata"));
    EXPECT_FALSE(sent->contains("screenshot"));
    EXPECT_TRUE(sent->contains("endpoint"));  // the core's own template key
  }
  EXPECT_EQ(result["feedbackReason"], "incorrect_name");
  // The result id, name, index and coordinates are those of the chosen core result, which was
  // served first at index 0.
  EXPECT_EQ(result["resultId"], "poi.101");
  EXPECT_EQ(result["selectedItemName"], "Cafe Blue");
  EXPECT_EQ(result["resultIndex"], 0);
  EXPECT_EQ(result["resultCoordinates"], Json::array({13.4, 52.5}));
  EXPECT_EQ(result["language"], Json::array({"def"}));  // the core's default

  // An event about a response alone reports cannot_find and has no chosen result, so it gets
  // placeholders and index -1.
  EXPECT_EQ(missed["feedbackReason"], "cannot_find");
  EXPECT_EQ(missed["resultId"], "<Not available>");
  EXPECT_EQ(missed["selectedItemName"], "<Not available>");
  EXPECT_EQ(missed["resultIndex"], -1);
  EXPECT_FALSE(missed.contains("language"));

  // Both are about an answer with three results: the list holds them all.
  for (const Json* sent : {&result, &missed}) {
    // The results list is JSON text inside a string, so it is parsed a second time.
    const auto list = Json::parse((*sent)["searchResultsJSON"].get<std::string>());
    EXPECT_EQ(list["multiStepSearch"], false);
    ASSERT_EQ(list["results"].size(), 3u);
    EXPECT_EQ(list["results"][0], (Json{{"name", "Cafe Blue"},
                                        {"id", "poi.101"},
                                        {"language", {"def"}},
                                        {"result_type", {"poi"}},
                                        {"coordinates", {13.4, 52.5}}}));
    // The third result is the category.
    EXPECT_EQ(list["results"][2]["result_type"], Json::array({"category"}));
  }
}

TEST_F(FeedbackDeliveryTest, ScreenshotOfManyMegabytesArrivesWhole) {
  auto engine = makeEngine();
  ASSERT_TRUE(search(*engine, "cafe"));
  // Not a multiple of three nor of the encoder's piece size.
  std::vector<uint8_t> screenshot((7u << 20) + 1);
  // The size 7 << 20 is 7340032, and one more makes 7340033, which leaves 2 over a multiple of
  // three, so the encoding ends in one '='. The fixed seed gives the same bytes each run.
  uint32_t state = 12345;
  for (auto& byte : screenshot) {
    // A linear congruential step. The top byte of the state is taken because it varies most.
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  // Uses the second suggestion, with no reason and no text.
  const auto event = FeedbackEvent::fromSuggestion(engine->suggestions()[1], std::nullopt, {});
  event->screenshotData = screenshot;
  ASSERT_TRUE(manager()->sendEvent(event, true));
  const auto events = waitForFeedbackEvents(1, 120s);  // slow under sanitizers
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(decodeBase64(events[0]["screenshot"]) == screenshot);
  // With no reason given, the manager's placeholder text is sent.
  EXPECT_EQ(events[0]["feedbackReason"], "<Not available>");
}

TEST_F(FeedbackDeliveryTest, EventsWithoutALiveEngineAreDroppedAndLogged) {
  // No engine yet: nothing is assembled.
  takeLines();
  const auto record = std::make_shared<FavoriteRecord>(
      "fav-2", "Work", std::nullopt, Coordinate{1, 2}, std::nullopt, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, SearchResultType::POI(),
      SearchRequestOptions("", std::nullopt), std::nullopt);
  // No engine exists yet, so the manager has no delegate.
  ASSERT_EQ(manager()->delegate(), nullptr);
  // The send still reports success, but the event is only logged as not built.
  EXPECT_TRUE(manager()->sendEvent(FeedbackEvent::fromRecord(record, std::nullopt, "a"), true));
  // The earlier takeLines emptied the log, so this exact match sees only the send's own line.
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "debug:telemetry >>> Cant build FeedbackEvent, wouldn't send"});

  // The answer's engine is gone: the newer engine makes the template, but
  // the event is not sent on behalf of another engine.
  auto first = makeEngine();
  ASSERT_TRUE(search(*first, "cafe"));
  // The answer is copied so it outlives the engine that made it.
  const SearchResponseInfo answer = *first->responseInfo();
  const auto* firstDelegate = manager()->delegate().get();
  auto second = makeEngine();
  // Each new engine becomes the manager's delegate.
  EXPECT_NE(manager()->delegate().get(), firstDelegate);
  // The newest engine served alone: none now, though an older one lives.
  second.reset();
  EXPECT_EQ(manager()->delegate(), nullptr);
  first.reset();
  // This new engine is the only live one and becomes the delegate.
  second = makeEngine();
  takeLines();
  // The event names the first engine through its answer. That engine is gone, so the event is
  // dropped with a warning instead of being sent by the newer engine.
  ASSERT_TRUE(manager()->sendEvent(FeedbackEvent::fromResponse(answer, "gone"), true));
  const std::string dropped =
      "warning:telemetry >>> FeedbackEvent dropped: the engine it concerns is gone";
  // The drop happens later, so the log is polled until the warning appears.
  ASSERT_TRUE(pumpUntil([&] {
    const auto all = lines();
    return std::find(all.begin(), all.end(), dropped) != all.end();
  }));
  // A record event names no engine: the newest live one sends it.
  ASSERT_TRUE(manager()->sendEvent(FeedbackEvent::fromRecord(record, std::nullopt, "b"), true));
  waitForFeedbackEvents(1);
  // Extra pumping gives a wrongly sent dropped event time to arrive before the count is checked.
  pumpFor(200ms);
  const auto events = feedbackEvents();
  // Exactly one event arrives, the record event with text "b"; the dropped one never does.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["feedbackText"], "b");

  second.reset();
  // Releasing the last engine clears the delegate.
  EXPECT_EQ(manager()->delegate(), nullptr);
}

}  // namespace
}  // namespace LumoraSearch
