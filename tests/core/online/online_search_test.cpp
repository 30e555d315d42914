/*
 * Runs the online SearchEngine end to end against FakeService, a loopback HTTP server that records
 * each request it receives. The tests cover the URL, parameters and headers built for each API
 * family, and the escaping of user and server-supplied text. They also cover base URL checks,
 * response parsing and error mapping, category searches, retrieve and reverse geocoding, user
 * record layers, and telemetry events. Further cases check what happens when a location provider
 * or a callback throws. The OnlineSearchTest fixture captures every log line and checks at
 * teardown that the access token never appears in one. The await helper turns each asynchronous
 * call into a blocking result with a ten-second limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/core/online/search_online.hpp"
#include "lumora/core/user_records/user_records_layer.hpp"
#include "lumora/model/common_platform_client.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "tests/support/fake_service.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::readFixture;
using test::Route;

// Checked as the access_token value on requests and searched for in every captured log line.
constexpr const char* kToken = "tk.online-secret";

// Points the engine at the fake service for one API family; the fifth field stays unset unless a
// test assigns it.
EngineOptions optionsFor(const FakeService& service, ApiType family,
                         std::optional<std::string> userAgent = std::nullopt) {
  return EngineOptions{kToken, service.baseUrl(), family, std::move(userAgent), std::nullopt};
}

// The promise is shared with the callback, so an answer that comes after the timeout still has a
// live promise to fill. On timeout, the test records a failure and returns an error response, so
// that later assertions fail instead of blocking.
SearchResponse await(const std::function<void(SearchCallback)>& start) {
  auto promise = std::make_shared<std::promise<SearchResponse>>();
  auto future = promise->get_future();
  start([promise](SearchResponse response) { promise->set_value(std::move(response)); });
  if (future.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return SearchResponse{{}, makeError(InternalError{"<no answer>"}), ""};
  }
  return future.get();
}

// A debounce of zero sends each request at once, so a test waits only for the network round trip.
SearchOptions instant() {
  SearchOptions options;
  options.requestDebounce = 0;
  return options;
}

// Returns an empty list for an error response, so comparisons against expected ids fail without
// dereferencing an error.
std::vector<std::string> idsOf(const SearchResponse& response) {
  std::vector<std::string> ids;
  if (response.results) {
    for (const auto& result : *response.results)
      ids.push_back(result.id);
  }
  return ids;
}

// Also asserts that the response failed; on success it returns a default Error, so the caller's
// comparison fails visibly.
Error errorOf(const SearchResponse& response) {
  EXPECT_FALSE(response.results.hasValue());
  return response.results.hasValue() ? Error{} : response.results.error();
}

// Every log line of the test, to check that the token never shows.
class OnlineSearchTest : public ::testing::Test {
 protected:
  // The sink can be called from engine threads, hence the mutex around the shared list.
  void SetUp() override {
    common::Log::setSink([this](common::LoggingLevel, const std::string&, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  void TearDown() override {
    // The sink is reset before the scan, so no engine thread appends to the list while it is read.
    common::Log::setSink({});
    for (const auto& line : lines_)
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(OnlineSearchTest, ForwardRequestOfEachFamily) {
  struct Case {
    ApiType family;
    std::string path;
    bool sessionToken;
    std::string language;
  };
  // Per family: the expected request path, whether a session token is sent, and the default
  // language. The query sits in the path for three families, and Lookout carries it as the q
  // parameter.
  const std::vector<Case> cases = {
      {ApiType::Geocoding, "/geocoding/v5/lumora.places/cafe blue.json", false, ""},
      {ApiType::Omni, "/search/v1/suggest/cafe blue", true, "en"},
      {ApiType::Autofill, "/autofill/v1/suggest/cafe blue", true, ""},
      {ApiType::Lookout, "/search/lookout/v1/suggest", true, "en"},
  };
  for (const auto& c : cases) {
    FakeService service({{"", 200, readFixture("omni_suggest.json")}});
    SearchEngine engine(optionsFor(service, c.family), nullptr);
    auto options = instant();
    // Coordinates are sent longitude first with six decimals, so 13.4 and 52.5 become
    // "13.400000,52.500000".
    options.proximity = Point{13.4, 52.5};
    options.limit = 7;
    await([&](auto callback) { engine.search("cafe blue", {}, options, callback); });

    auto received = service.server().received();
    ASSERT_EQ(received.size(), 1u);
    const auto& request = received[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, c.path);
    // The "<absent>" marker keeps a missing parameter apart from one sent with an empty value.
    auto param = [&](const char* name) {
      auto found = request.query.find(name);
      return found == request.query.end() ? std::string("<absent>") : found->second;
    };
    EXPECT_EQ(param("access_token"), kToken);
    EXPECT_EQ(param("proximity"), "13.400000,52.500000");
    EXPECT_EQ(param("limit"), "7");
    EXPECT_EQ(param("language"), c.language.empty() ? "<absent>" : c.language);
    EXPECT_EQ(param("q"), c.family == ApiType::Lookout ? "cafe blue" : "<absent>");
    EXPECT_EQ(request.query.count("session_token"), c.sessionToken ? 1u : 0u);
    // The session token in the query must equal the X-LRA-SEARCH-SID header of the same request.
    if (c.sessionToken) {
      EXPECT_EQ(param("session_token"), request.header("X-LRA-SEARCH-SID"));
    }
  }
}

TEST_F(OnlineSearchTest, ReservedCharactersStayInsideTheirValue) {
  FakeService service({{"", 200, readFixture("omni_suggest.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  auto options = instant();
  // A language value holding '&' and '=' must arrive as one value, not as a second access_token.
  options.language = std::vector<std::string>{"en&access_token=stolen"};
  // An add-on parameter named session_token must not yield a duplicate session_token.
  options.addonAPI = std::unordered_map<std::string, std::string>{{"session_token", "x"}};
  await([&](auto callback) { engine.search("a&b=c?#/d", {}, options, callback); });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  // The decoded path equals the raw query, so '?', '#' and '&' were escaped and nothing spilled
  // into the query string.
  EXPECT_EQ(received[0].path, "/search/v1/suggest/a&b=c?#/d");
  EXPECT_EQ(received[0].query.count("b"), 0u);
  EXPECT_EQ(received[0].query.count("access_token"), 1u);
  EXPECT_EQ(received[0].query.count("session_token"), 1u);
  EXPECT_EQ(received[0].query.find("language")->second, "en&access_token=stolen");
}

TEST_F(OnlineSearchTest, ParsedResultsArriveWithTheResponseId) {
  FakeService service({{"", 200, readFixture("omni_suggest.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  auto response = await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
  // On failure, the index of the error variant shows which kind of error came back.
  ASSERT_TRUE(response.results) << response.results.error().index();
  ASSERT_FALSE(response.results->empty());
  EXPECT_EQ(response.results->front().names.front(), "Cafe Blue");
  EXPECT_FALSE(response.responseUUID.empty());
  // The engine records the endpoint and query in response.request, which later retrieve and
  // selection calls take back.
  EXPECT_EQ(response.request.endpoint, "suggest");
  EXPECT_EQ(response.request.query, "cafe");
}

TEST_F(OnlineSearchTest, ServiceFailuresBecomeErrors) {
  // A non-200 status maps to HttpError with the body's message. A 200 whose body is not JSON, is
  // empty, or has the wrong shape maps to one and the same InternalError.
  const std::vector<std::pair<Route, Error>> cases = {
      {{"", 500, R"({"message":"Server down"})"}, HttpError{500, "Server down"}},
      {{"", 200, "<html>not json</html>"}, InternalError{"Invalid json response"}},
      {{"", 200, ""}, InternalError{"Invalid json response"}},
      {{"", 200, R"({"suggestions":"nope"})"}, InternalError{"Invalid json response"}},
  };
  for (const auto& [route, expected] : cases) {
    FakeService service({route});
    SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
    auto response = await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
    EXPECT_EQ(errorOf(response), expected) << route.body;
  }
}

// A configured base URL is used as it is, or every request fails with why it
// is refused and nothing is sent; the default service never stands in.
TEST_F(OnlineSearchTest, ConfiguredBaseUrlIsUsedOrEveryRequestIsRefused) {
  // Each refusal is an InternalError whose message is this prefix followed by the case's reason.
  const std::string refused = "Request not sent: the base URL is refused: ";
  struct Case {
    const char* kind;
    // The URL, given the loopback service's "127.0.0.1:<port>".
    std::function<std::string(const std::string&)> url;
    // Empty: the request goes out.
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"https", [](const auto& hostPort) { return "https://" + hostPort; }, ""},
      {"http to this machine", [](const auto& hostPort) { return "http://" + hostPort; }, ""},
      {"http to another host", [](const auto&) { return std::string("http://example.invalid"); },
       "plain http goes only to this machine; to another host it would carry the access token "
       "in the clear"},
      {"another scheme", [](const auto& hostPort) { return "ftp://" + hostPort; },
       "its scheme is neither https nor http"},
      {"not a URL", [](const auto& hostPort) { return hostPort; },
       "it is not a URL: it does not start with https:// or http://"},
      {"no host", [](const auto&) { return std::string("https:///"); }, "it names no host"},
      // libcurl reads what follows "]" or a second ":" as the port.
      {"name after a bracketed address",
       [](const auto&) { return std::string("http://[::1].evil.example/"); },
       "its port is not a number from 0 to 65535"},
      {"name right after a bracketed address",
       [](const auto&) { return std::string("http://[::1]evil.example/"); },
       "its port is not a number from 0 to 65535"},
      {"second port", [](const auto& hostPort) { return "http://" + hostPort + ":evil.example/"; },
       "its port is not a number from 0 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The category listing gets its own route, so in the accepted plain-http case all three calls
    // succeed.
    FakeService service({{"/search/v1/list/category", 200, readFixture("omni_categories.json")},
                         {"", 200, readFixture("omni_suggest.json")}});
    auto options = optionsFor(service, ApiType::Omni);
    // Each case builds its URL from the loopback service's host and port.
    options.baseUrl = c.url("127.0.0.1:" + std::to_string(service.server().port()));
    SearchEngine engine(options, nullptr);

    const auto searched =
        await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
    const auto reversed = await([&](auto callback) {
      engine.reverseGeocoding(ReverseGeoOptions{{2.35, 48.85}, {}, {}, {}, {}, {}}, callback);
    });
    // Category listing has no await helper, so its answer is taken through a promise.
    std::promise<Expected<std::vector<Category>>> listed;
    engine.listCategories({"de", 3}, [&](auto categories) { listed.set_value(categories); });
    const auto categories = listed.get_future().get();

    if (c.refusal.empty()) {
      if (options.baseUrl->starts_with("https")) {
        // The TLS handshake went to the loopback service, which speaks plain HTTP.
        const Error error = errorOf(searched);
        const auto* failure = std::get_if<ConnectionError>(&error);
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(failure->message.starts_with("SSLError")) << failure->message;
      } else {
        EXPECT_TRUE(searched.results);
        EXPECT_TRUE(categories);
        // One request each for search, reverse geocoding and category listing.
        EXPECT_EQ(service.server().received().size(), 3u);
      }
      continue;
    }
    const Error expected = InternalError{refused + c.refusal};
    EXPECT_EQ(errorOf(searched), expected);
    EXPECT_EQ(errorOf(reversed), expected);
    ASSERT_FALSE(categories);
    EXPECT_EQ(categories.error(), expected);
    // A refused base URL must send nothing at all.
    EXPECT_TRUE(service.server().received().empty());
  }
}

// The configured base URL is kept with "/search/v1/" appended even for schemes and values that
// requests later refuse; the default service is used only when none is configured.
TEST(SearchOnlineBaseUrl, DefaultServiceOnlyWhenNoneIsConfigured) {
  // The client is needed only to build SearchOnline, and the test only reads its options.
  const auto client = std::make_shared<CommonPlatformClient>("token", std::nullopt, std::nullopt,
                                                             common::ManualScheduler::Create());
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, std::string(kDefaultBaseUrl) + "/search/v1/"},
      {"http://example.invalid", "http://example.invalid/search/v1/"},
      {"ftp://127.0.0.1", "ftp://127.0.0.1/search/v1/"},
      {"", "/search/v1/"},
  };
  for (const auto& [configured, prefix] : cases) {
    const SearchOnline online(EngineOptions{"token", configured, ApiType::Omni, {}, {}}, client,
                              nullptr);
    EXPECT_EQ(online.engineOptions().baseUrl, prefix) << configured.value_or("(none)");
  }
}

TEST_F(OnlineSearchTest, CategoriesWithoutQueryAreMergedFromOneRequestEach) {
  // The route prefix matches every category path, so both category requests get the same fixture.
  FakeService service({{"/search/v1/category/", 200, readFixture("omni_retrieve.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  auto response = await([&](auto callback) {
    // An empty query with categories sends one category request per category, with the name
    // lowercased in the path: "Cafe" becomes "cafe".
    engine.search("", {"Cafe", "Bar"}, instant(), callback);
  });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 2u);
  // Sent in list order, but they may arrive in either.
  EXPECT_EQ((std::set<std::string>{received[0].path, received[1].path}),
            (std::set<std::string>{"/search/v1/category/cafe", "/search/v1/category/bar"}));
  // The recorded request lists the lowercased categories joined by a comma.
  EXPECT_EQ(response.request.query, "cafe,bar");
  EXPECT_EQ(response.request.endpoint, "category");
  ASSERT_TRUE(response.results);
  // The same answer twice, merged once per id.
  auto ids = idsOf(response);
  // Both answers come from the same fixture, so every id arrives twice; equal sizes show
  // duplicates were merged.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST_F(OnlineSearchTest, RetrieveSendsTheSuggestionsActionInItsSession) {
  FakeService service({{"/search/v1/suggest/", 200, readFixture("omni_suggest.json")},
                       {"/search/v1/retrieve", 200, readFixture("omni_retrieve.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  // A suggest call first supplies the session and a result that carries an action.
  auto suggestions = await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
  ASSERT_TRUE(suggestions.results);
  const SearchResult chosen = suggestions.results->front();
  ASSERT_TRUE(chosen.action);

  auto retrieved =
      await([&](auto callback) { engine.retrieve(suggestions.request, chosen, callback); });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 2u);
  const auto& request = received[1];
  EXPECT_EQ(request.method, "POST");
  // The retrieve is a POST to the retrieve path plus the suggestion's id, with the action's JSON
  // as the body.
  EXPECT_EQ(request.path, "/search/v1/retrieve/poi.101");
  EXPECT_EQ(request.query.find("limit")->second, "5");
  // The retrieve stays in the suggestion's session.
  EXPECT_EQ(request.query.find("session_token")->second, suggestions.request.sessionID);
  EXPECT_EQ(request.body, R"({"id":"poi.101","hops":[1,2]})");
  ASSERT_TRUE(retrieved.results);
  ASSERT_EQ(retrieved.results->size(), 1u);
  // serverIndex and distance come from the chosen suggestion, not from the retrieve answer.
  EXPECT_EQ(retrieved.results->front().serverIndex, chosen.serverIndex);
  EXPECT_EQ(retrieved.results->front().distance, chosen.distance);

  auto bucket = await([&](auto callback) {
    // A bucket retrieve sends every suggestion in one POST to retrieve/multi with a JSON array
    // body.
    engine.retrieveBucket(suggestions.request, *suggestions.results, callback);
  });
  received = service.server().received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[2].path, "/search/v1/retrieve/multi");
  EXPECT_EQ(received[2].body.front(), '[');
  EXPECT_TRUE(bucket.results);

  // A result with no action gives nothing to send, so the engine answers with "Bad next request".
  SearchResult noAction = chosen;
  noAction.action.reset();
  auto bad =
      await([&](auto callback) { engine.retrieve(suggestions.request, noAction, callback); });
  EXPECT_EQ(errorOf(bad), Error(InternalError{"Bad next request"}));
}

TEST_F(OnlineSearchTest, RetrieveUrlOfEachFamily) {
  struct Case {
    ApiType family;
    std::string path;
    bool withQuery;
  };
  // Lookout drops the action's query and ends its path with '/'. The other families append the
  // query, and every family sends a session token.
  const std::vector<Case> cases = {
      {ApiType::Geocoding, "/geocoding/v5/lumora.places/retrieve", true},
      {ApiType::Omni, "/search/v1/retrieve", true},
      {ApiType::Autofill, "/autofill/v1/retrieve", true},
      {ApiType::Lookout, "/search/lookout/v1/retrieve/", false},
  };
  for (const auto& c : cases) {
    FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
    SearchEngine engine(optionsFor(service, c.family), nullptr);
    SearchResult suggestion;
    suggestion.action = SuggestAction{"retrieve", "", "&a=1", std::nullopt, false};
    await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
    auto received = service.server().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].path, c.path);
    EXPECT_EQ(received[0].query.count("a"), c.withQuery ? 1u : 0u);
    EXPECT_EQ(received[0].query.count("session_token"), 1u);
  }
}

TEST_F(OnlineSearchTest, GeocodingQueryWithCategoriesKeepsResultsOfThem) {
  // A geocoding query with categories goes out as one request with limit 10 and types poi; the
  // categories then filter the answer locally.
  FakeService service({{"", 200, readFixture("geocoding_forward.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Geocoding), nullptr);
  auto response =
      await([&](auto callback) { engine.search("berlin", {"Bar"}, instant(), callback); });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/geocoding/v5/lumora.places/berlin.json");
  EXPECT_EQ(received[0].query.find("limit")->second, "10");
  EXPECT_EQ(received[0].query.find("types")->second, "poi");
  // Only this feature lists "bar" among its categories.
  EXPECT_EQ(idsOf(response), std::vector<std::string>{"address.4"});
}

TEST_F(OnlineSearchTest, ServerChosenPathsCannotLeaveTheApi) {
  FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  SearchResult suggestion;
  suggestion.action = SuggestAction{"retrieve", "../../admin", "&x=1&y=a b", std::nullopt, false};
  auto response = await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
  // The dot-dot path is refused before sending, so the one recorded request below comes from the
  // second call.
  EXPECT_EQ(errorOf(response), Error(InternalError{"Bad next request"}));
  suggestion.action = SuggestAction{"retrieve", "a?b#c", "&x=1&y=a b&", std::nullopt, false};
  await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  // '?' and '#' from the server's path are escaped, so they stay in the path; the trailing '&'
  // adds no parameter.
  EXPECT_EQ(received[0].path, "/search/v1/retrieve/a?b#c");
  EXPECT_EQ(received[0].query.find("y")->second, "a b");
}

TEST_F(OnlineSearchTest, ServerChosenQueryCannotGiveTheEnginesOwnParameters) {
  FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  SearchResult suggestion;
  // The server's query tries to set access_token and session_token, including with a
  // percent-encoded underscore in either case.
  suggestion.action = SuggestAction{"retrieve", "poi.1",
                                    "a=1&access_token=EVIL&session_token=EVIL&b=2"
                                    "&access%5Ftoken=EVIL&session%5ftoken=EVIL",
                                    std::nullopt, false};
  await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  const auto& query = received[0].query;
  // Exactly one of each survives, holding the engine's own values; the unrelated a and b pass
  // through.
  EXPECT_EQ(query.count("access_token"), 1u);
  EXPECT_EQ(query.find("access_token")->second, kToken);
  EXPECT_EQ(query.count("session_token"), 1u);
  EXPECT_EQ(query.find("session_token")->second, received[0].header("X-LRA-SEARCH-SID"));
  EXPECT_EQ(query.find("a")->second, "1");
  EXPECT_EQ(query.find("b")->second, "2");
}

// A valid escape the server wrote in an action's path or query reaches it as
// written; every other byte outside the safe ones is encoded.
TEST_F(OnlineSearchTest, ServerEscapesAreSentAsWrittenOtherBytesEncoded) {
  struct Case {
    const char* kind;
    std::string path;
    std::string query;
    // What follows "/search/v1/retrieve/", and what ends the request target.
    std::string sentPath;
    std::string sentQuery;
  };
  // A valid %XX is sent as written, case and all, while a lone or malformed '%' becomes %25. A
  // space becomes %20, and '#' becomes %23. '&' in a path becomes %26 but still separates query
  // pairs. '+' and '/' inside a query value become %2b and %2f.
  const std::vector<Case> cases = {
      {"escaped path segment", "a%20b/c%2Fd%c3%A9", "", "a%20b/c%2Fd%c3%A9", ""},
      {"escaped query value", "p", "q=a%20b&r=x%26y%3Dz", "p", "&q=a%20b&r=x%26y%3Dz"},
      {"escaped query name", "p", "my%20name=1", "p", "&my%20name=1"},
      {"lone percent", "100%/%zz/%4", "q=50%&r=%g0&s=%4", "100%25/%25zz/%254",
       "&q=50%25&r=%25g0&s=%254"},
      {"space", "a b", "q=a b", "a%20b", "&q=a%20b"},
      {"ampersand", "a&b", "q=a&b", "a%26b", "&q=a&b"},
      {"hash", "a#b", "q=a#b", "a%23b", "&q=a%23b"},
      {"plus and slash in a value", "p", "q=a+b/c", "p", "&q=a%2bb%2fc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
    SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
    SearchResult suggestion;
    suggestion.action = SuggestAction{"retrieve", c.path, c.query, std::nullopt, false};
    const auto response = await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
    EXPECT_TRUE(response.results);
    const auto received = service.server().received();
    ASSERT_EQ(received.size(), 1u);
    const std::string& target = received[0].target;
    // target is the raw request target, so its path part is compared before decoding.
    EXPECT_EQ(target.substr(0, target.find('?')), "/search/v1/retrieve/" + c.sentPath);
    EXPECT_TRUE(target.ends_with(c.sentQuery)) << target;
    EXPECT_EQ(received[0].query.count("access_token"), 1u) << target;
  }
  // Escaped dots are dots to the service: such a path stays refused.
  for (const std::string path : {"%2e%2E/admin", "x/%2E", "x/.%2e/y"}) {
    FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
    SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
    SearchResult suggestion;
    suggestion.action = SuggestAction{"retrieve", path, "", std::nullopt, false};
    const auto response = await([&](auto callback) { engine.retrieve({}, suggestion, callback); });
    EXPECT_EQ(errorOf(response), Error(InternalError{"Bad next request"})) << path;
    EXPECT_TRUE(service.server().received().empty()) << path;
  }
}

TEST_F(OnlineSearchTest, DotQueriesStayThePathSegmentTheyAre) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".", "/search/v1/suggest/."},
      {"..", "/search/v1/suggest/.."},
      {"...", "/search/v1/suggest/..."},
  };
  for (const auto& [query, path] : cases) {
    FakeService service({{"", 200, readFixture("omni_suggest.json")}});
    SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
    // A query made only of dots must arrive as that literal segment and not be resolved away as a
    // dot segment.
    await([&, &query = query](auto callback) { engine.search(query, {}, instant(), callback); });
    auto received = service.server().received();
    ASSERT_EQ(received.size(), 1u);
    // The server decodes the path: %2E arrived as a segment of its own.
    EXPECT_EQ(received[0].path, path) << query;
  }
}

TEST_F(OnlineSearchTest, ReverseGeocodingOfEachFamily) {
  struct Case {
    ApiType family;
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
  };
  // Geocoding puts the point in the path with ".json" and sends limit and country. Omni sends
  // limit and the default language. Autofill retrieves by an encoded id and sends no limit.
  // Lookout passes longitude and latitude as parameters.
  const std::vector<Case> cases = {
      {ApiType::Geocoding,
       "/geocoding/v5/lumora.places/2.350000,48.850000.json",
       {{"limit", "2"}, {"country", "fr"}}},
      {ApiType::Omni,
       "/search/v1/reverse/2.350000,48.850000",
       {{"limit", "2"}, {"language", "en"}}},
      {ApiType::Autofill,
       "/autofill/v1/retrieve/"
       "fid."
       "eyJ0eXBlcyI6IiIsInF1ZXJ5IjoiMi4zNTAwMDAsNDguODUwMDAwIiwibGFuZ3VhZ2UiOiJlbiIsIm1vZGUiOiJyZXZ"
       "lcnNlIn0=.0",
       {}},
      {ApiType::Lookout,
       "/search/lookout/v1/reverse",
       {{"longitude", "2.350000"}, {"latitude", "48.850000"}}},
  };
  for (const auto& c : cases) {
    FakeService service({{"", 200, readFixture("omni_retrieve.json")}});
    SearchEngine engine(optionsFor(service, c.family), nullptr);
    // Point, Distance mode, country list {"fr"}, and limit 2.
    ReverseGeoOptions options{{2.35, 48.85}, ReverseMode::Distance, {{"fr"}}, std::nullopt, 2,
                              std::nullopt};
    auto response = await([&](auto callback) { engine.reverseGeocoding(options, callback); });
    // Every family records "reverse" as the endpoint, the point as proximity, and no session.
    EXPECT_EQ(response.request.endpoint, "reverse");
    EXPECT_EQ(response.request.options.proximity, (Point{2.35, 48.85}));
    EXPECT_EQ(response.request.sessionID, "");
    auto received = service.server().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, c.path);
    for (const auto& [name, value] : c.params) {
      auto found = received[0].query.find(name);
      ASSERT_NE(found, received[0].query.end()) << name;
      EXPECT_EQ(found->second, value);
    }
    // Only Geocoding sends the country, and only Autofill omits the limit.
    EXPECT_EQ(received[0].query.count("country"), c.family == ApiType::Geocoding ? 1u : 0u);
    EXPECT_EQ(received[0].query.count("limit"), c.family == ApiType::Autofill ? 0u : 1u);
  }
}

TEST_F(OnlineSearchTest, CategoryListing) {
  FakeService service({{"/search/v1/list/category", 200, readFixture("omni_categories.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  std::promise<Expected<std::vector<Category>>> answer;
  // The language "de" and limit 3 are passed through as query parameters.
  engine.listCategories({"de", 3},
                        [&](auto categories) { answer.set_value(std::move(categories)); });
  auto categories = answer.get_future().get();
  ASSERT_TRUE(categories);
  ASSERT_FALSE(categories->empty());
  EXPECT_EQ(categories->front().id, "food");
  auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].query.find("language")->second, "de");
  EXPECT_EQ(received[0].query.find("limit")->second, "3");
}

TEST_F(OnlineSearchTest, UserRecordsComeFirst) {
  FakeService service({{"", 200, readFixture("omni_suggest.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  // The layer's name and priority 101 are copied onto each of its results.
  auto favorites = SearchEngine::createUserLayer("favorites", 101);
  favorites->upsert(UserRecord{"fav-1", "Cafe Corner", Point{13.41, 52.51}, std::nullopt,
                               std::nullopt, std::nullopt, ResultType::Poi});
  engine.addUserLayer(favorites);
  auto response = await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
  ASSERT_TRUE(response.results);
  ASSERT_GE(response.results->size(), 2u);
  const auto& first = response.results->front();
  // The record ranks ahead of the server results, typed only as UserRecord.
  EXPECT_EQ(first.userRecordID, "fav-1");
  EXPECT_EQ(first.types, std::vector<ResultType>{ResultType::UserRecord});
  EXPECT_EQ(first.layer, "favorites");
  EXPECT_EQ(first.userRecordPriority, 101);

  auto options = instant();
  // ignoreUR skips every layer, so no result carries a user record id.
  options.ignoreUR = true;
  auto without = await([&](auto callback) { engine.search("cafe", {}, options, callback); });
  ASSERT_TRUE(without.results);
  for (const auto& result : *without.results)
    EXPECT_FALSE(result.userRecordID);

  // After removal, the record no longer leads the results.
  engine.removeUserLayer(favorites);
  auto removed = await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
  ASSERT_TRUE(removed.results);
  EXPECT_NE(removed.results->front().userRecordID, "fav-1");
}

// The records are looked up while the request is out; edits that land before
// the answer still show in it.
TEST_F(OnlineSearchTest, LayerEditsWhileTheRequestIsOutShowInTheAnswer) {
  std::promise<void> arrived;
  std::promise<void> release;
  auto released = release.get_future().share();
  const std::string answer = readFixture("omni_suggest.json");
  // The handler signals arrival, then holds the response for up to ten seconds until the test
  // releases it.
  test::LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
    arrived.set_value();
    released.wait_for(10s);
    response.set_content(answer, "application/json");
  });
  SearchEngine engine({kToken, server.url(""), ApiType::Omni, std::nullopt, std::nullopt}, nullptr);
  auto favorites = SearchEngine::createUserLayer("favorites", 101);
  favorites->upsert(UserRecord{"fav-1", "Cafe Corner", Point{13.41, 52.51}, std::nullopt,
                               std::nullopt, std::nullopt, ResultType::Poi});
  engine.addUserLayer(favorites);

  auto promise = std::make_shared<std::promise<SearchResponse>>();
  auto future = promise->get_future();
  engine.search("cafe", {}, instant(),
                [promise](SearchResponse response) { promise->set_value(std::move(response)); });
  ASSERT_EQ(arrived.get_future().wait_for(10s), std::future_status::ready);
  // These edits happen while the request is held at the server and before its answer.
  favorites->remove("fav-1");
  favorites->upsert(UserRecord{"fav-2", "Cafe Second", Point{13.42, 52.52}, std::nullopt,
                               std::nullopt, std::nullopt, ResultType::Poi});
  release.set_value();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  const auto ids = idsOf(future.get());
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "fav-2");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "fav-1"), 0);
}

TEST_F(OnlineSearchTest, TelemetryReachesTheEventsEndpoint) {
  // The events route is listed before the catch-all, so event requests can be told apart.
  FakeService service({{"/events/v2", 200, "{}"}, {"", 200, readFixture("omni_suggest.json")}});
  auto options = optionsFor(service, ApiType::Omni, "lumora-test/1.0");
  // Telemetry is sent to the same fake service.
  options.eventsUrl = service.baseUrl();
  SearchEngine engine(options, nullptr);
  auto response = await([&](auto callback) { engine.search("caf", {}, instant(), callback); });
  ASSERT_TRUE(response.results);
  engine.onSelected(response.request, response.results->front());
  // Three requests are expected: the suggest plus the start and select events.
  ASSERT_TRUE(service.server().waitForRequests(3));
  std::vector<std::string> events;
  // Events are sent in the background, so the list is polled up to 100 times, 20 ms apart.
  for (int attempt = 0; attempt < 100 && events.size() < 2; ++attempt) {
    events.clear();
    for (const auto& request : service.server().received()) {
      if (request.path == "/events/v2") events.push_back(request.body);
    }
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(events.size(), 2u);
  auto sent = [&](const char* name) {
    return std::count_if(events.begin(), events.end(), [&](const std::string& body) {
      // Counts bodies that contain "event":"<name>".
      return body.find(std::string(R"("event":")") + name + '"') != std::string::npos;
    });
  };
  EXPECT_EQ(sent("search.start"), 1);
  EXPECT_EQ(sent("search.select"), 1);
  for (const auto& request : service.server().received()) {
    if (request.path == "/events/v2") {
      // Events carry the same access token as a parameter and the configured User-Agent.
      EXPECT_EQ(request.query.find("access_token")->second, kToken);
      EXPECT_EQ(request.header("User-Agent"), "lumora-test/1.0");
    }
  }
}

// A location provider that throws, as application code may.
class ThrowingLocation final : public LocationProvider {
 public:
  // The thrower is injected, so one provider can raise both a standard exception and a plain
  // value.
  explicit ThrowingLocation(std::function<void()> raise) : raise_(std::move(raise)) {}
  std::optional<Point> getLocation() override {
    raise_();
    return std::nullopt;
  }
  std::optional<LonLatBBox> getViewport() override {
    raise_();
    return std::nullopt;
  }

 private:
  std::function<void()> raise_;
};

TEST_F(OnlineSearchTest, ThrowingLocationProviderFailsOnlyTheRequestsThatNeedALocation) {
  // A std::exception yields its what() text as the message, and any other thrown value yields
  // "Unknown exception".
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { throw std::runtime_error("no location fix"); }, "no location fix"},
      {[] { throw 42; }, "Unknown exception"},
  };
  for (const auto& [raise, message] : cases) {
    SCOPED_TRACE(message);
    FakeService service({{"/events/v2", 200, "{}"}, {"", 200, readFixture("omni_retrieve.json")}});
    auto options = optionsFor(service, ApiType::Omni, "lumora-test/1.0");
    options.eventsUrl = service.baseUrl();
    SearchEngine engine(options, std::make_shared<ThrowingLocation>(raise));
    // A shared atomic counts answers across engine threads; exactly three shows each call was
    // answered once.
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto counted = [&](const std::function<void(SearchCallback)>& start) {
      return await([&](SearchCallback callback) {
        start([answers, callback](SearchResponse response) {
          ++*answers;
          callback(std::move(response));
        });
      });
    };

    // Online search needs the location, so it fails with the thrown message and sends no suggest
    // request.
    auto online = counted([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
    EXPECT_EQ(errorOf(online), Error(InternalError{message}));
    // Offline search fails the same way and still records "offline" as its endpoint.
    auto offline =
        counted([&](auto callback) { engine.searchOffline("cafe", {}, instant(), callback); });
    EXPECT_EQ(errorOf(offline), Error(InternalError{message}));
    EXPECT_EQ(offline.request.endpoint, "offline");

    // Telemetry goes without the location; requests that need none succeed.
    SearchResult suggestion;
    // Retrieve needs no location and succeeds.
    suggestion.action = SuggestAction{"retrieve", "poi.1", std::nullopt, std::nullopt, false};
    auto retrieved = counted([&](auto callback) { engine.retrieve({}, suggestion, callback); });
    EXPECT_TRUE(retrieved.results);
    std::promise<std::string> feedback;
    // The feedback template is still built, just without a location: no "lng" key.
    engine.makeFeedbackEvent({}, std::nullopt,
                             [&](std::string text) { feedback.set_value(std::move(text)); });
    auto templateFuture = feedback.get_future();
    ASSERT_EQ(templateFuture.wait_for(10s), std::future_status::ready);
    const auto templateText = templateFuture.get();
    EXPECT_NE(templateText.find(R"("event":"search.feedback")"), std::string::npos);
    EXPECT_EQ(templateText.find(R"("lng")"), std::string::npos);

    EXPECT_EQ(*answers, 3);
    for (const auto& request : service.server().received())
      EXPECT_NE(request.path, "/search/v1/suggest/cafe");
  }
}

TEST_F(OnlineSearchTest, CallbackThatThrowsIsNotAnsweredAgain) {
  FakeService service({{"", 200, readFixture("omni_suggest.json")}});
  SearchEngine engine(optionsFor(service, ApiType::Omni), nullptr);
  auto calls = std::make_shared<std::atomic<int>>(0);
  // An empty SearchResult has no action, so retrieve answers with an error, and the callback then
  // throws.
  engine.retrieve({}, SearchResult{}, [calls](SearchResponse) {
    ++*calls;
    throw std::runtime_error("application failure");
  });
  // Answered on the same scheduler after any second answer would have been.
  await([&](auto callback) { engine.search("cafe", {}, instant(), callback); });
  EXPECT_EQ(*calls, 1);
}

}  // namespace
}  // namespace lumora::search
