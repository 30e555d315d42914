// The address-autofill facade through the real core against a loopback
// service: every result retrieved, the list in answer order whatever order
// the retrieves finish in, one completion per call on the main queue even
// when retrieves fail, reverse queries, selection and bad input.
#include "lumora/api/facades/address_autofill.hpp"

#include <gtest/gtest.h>

#include <map>

#include "lumora/api/engines/service_provider.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/facades/completion_recorder.hpp"

namespace LumoraSearch::AddressAutofill {
namespace {

using namespace std::chrono_literals;

using lumora::test::LoopbackServer;

// Builds a suggest body with one address suggestion per id, using the id as name, id and action
// id. Each suggestion is then retrieved at /autofill/v1/retrieve/<id>.
std::string suggestAnswer(const std::vector<std::string>& ids) {
  std::string answer = R"({"suggestions": [)";
  for (const auto& id : ids) {
    // A comma goes before every entry but the first. After "[" the last character is not '}', but
    // after an entry it is, so {"af2", "af5"} gives [{...af2...},{...af5...}].
    if (answer.back() == '}') answer += ",";
    answer += R"({"feature_name": ")" + id + R"(", "id": ")" + id +
              R"(", "place_type": ["address"], "action": {"id": ")" + id + R"("}})";
  }
  return answer + "]}";
}

// Wraps the properties and coordinates into a one-feature collection. Coordinates are longitude
// first, so "[13.4, 52.5]" is expected back as Coordinate{52.5, 13.4}.
std::string feature(const std::string& properties, const std::string& coordinates) {
  return R"({"features": [{"type": "Feature", "geometry": {"type": "Point", "coordinates": )" +
         coordinates + R"(}, "properties": {)" + properties + "}}]}";
}

// Expected back formatted as "5 Main Street, Berlin, Germany, 10115".
const std::string kFullAddress =
    R"("feature_name": "Main Street 5", "place_type": ["address"], "address_number": "5",
       "street": "Main Street", "postcode": "10115", "place": "Berlin", "country": "Germany")";
const std::string kPostcodeOnly =
    R"("feature_name": "10117", "place_type": ["postcode"], "postcode": "10117")";

// Answers: status, body and a delay before answering.
struct Answer {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
};

// First matching path prefix wins; anything else is a 404.
const std::vector<std::pair<std::string, Answer>> kAnswers = {
    {"/autofill/v1/suggest/ma", {200, suggestAnswer({"af1", "af2", "af3", "af4"})}},
    {"/autofill/v1/suggest/zz", {200, suggestAnswer({"af2", "af5"})}},
    {"/autofill/v1/suggest/no", {200, R"({"suggestions": []})"}},
    {"/autofill/v1/retrieve/af1", {200, feature(kFullAddress, "[13.4, 52.5]"), 150ms}},
    {"/autofill/v1/retrieve/af2", {500, "{}"}},
    {"/autofill/v1/retrieve/af3", {200, feature(kPostcodeOnly, "[13.39, 52.51]")}},
    {"/autofill/v1/retrieve/af4", {200, feature(kFullAddress, "[13.4, 91]")}},
    {"/autofill/v1/retrieve/af5", {401, "{}", 100ms}},
    // Reverse: a full address, a result without a point, an invalid point.
    {"/autofill/v1/retrieve/fid.",
     {200, R"({"features": [
       {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.4, 52.5]},
        "properties": {)" +
               kFullAddress + R"(}},
       {"type": "Feature", "properties": {)" +
               kFullAddress + R"(}},
       {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.4, 91]},
        "properties": {)" +
               kFullAddress + R"(}}]})"}},
};

using SuggestionsOutcome = lumora::common::Expected<std::vector<Suggestion>, SearchError>;

// Errors become "error <code>". A success lists each formattedAddress followed by ";", so an empty
// list gives "".
std::string describe(const SuggestionsOutcome& outcome) {
  if (!outcome) return "error " + std::to_string(outcome.error().errorCode());
  std::string text;
  for (const auto& suggestion : *outcome)
    text += suggestion.formattedAddress + ";";
  return text;
}

class AddressAutofillTest : public LumoraSearch::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    configure({});
    // The base URL is set before the facade is created, pointing it at the loopback server.
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, server_.url(""));
    auto created = Facade::create(LumoraSearch::test::kToken);
    ASSERT_TRUE(created);
    facade_ = *created;
  }
  void TearDown() override {
    facade_.reset();
    EngineTest::TearDown();
  }

  // Waits for the first completion, then long enough for any second one.
  std::vector<SuggestionsOutcome> await(
      LumoraSearch::test::CompletionRecorder<SuggestionsOutcome>& calls) {
    // The completion must not have run inside suggestions().
    EXPECT_TRUE(calls.outcomes.empty());  // never inside the call
    EXPECT_TRUE(pumpUntil([&] { return !calls.outcomes.empty(); }));
    // Pumping 300 ms more after the first completion would catch a second one.
    pumpFor(300ms);
    EXPECT_TRUE(calls.allOnMainQueue);
    return calls.outcomes;
  }

  std::vector<SuggestionsOutcome> forward(const std::string& text) {
    LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
    // Dereferenced without a check, so the text must make a valid query.
    facade_->suggestions(*Query::make(text), std::nullopt, calls.completion());
    return await(calls);
  }

  size_t requestsTo(const std::string& prefix) const {
    size_t count = 0;
    for (const auto& request : server_.received())
      count += request.path.starts_with(prefix) ? 1 : 0;
    return count;
  }

  // Sleeps for the answer's delay before replying, which is how af1 is made to finish last.
  LoopbackServer server_{[](const httplib::Request& request, httplib::Response& response) {
    for (const auto& [prefix, answer] : kAnswers) {
      if (!request.path.starts_with(prefix)) continue;
      std::this_thread::sleep_for(answer.delay);
      response.status = answer.status;
      response.set_content(answer.body, "application/json");
      return;
    }
    response.status = 404;
  }};
  std::shared_ptr<Facade> facade_;
};

TEST_F(AddressAutofillTest, EveryResultIsRetrievedAndTheListKeepsTheAnswersOrder) {
  // af1 answers last, af2 fails, af4 lies north of the pole.
  const auto outcomes = forward("ma");
  // One list despite four retrieves. af2's 500 and af4's latitude of 91 leave only af1 then af3,
  // in the suggest answer's order.
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_EQ(describe(outcomes[0]), "5 Main Street, Berlin, Germany, 10115;10117;");
  for (const char* id : {"af1", "af2", "af3", "af4"})
    EXPECT_EQ(requestsTo(std::string("/autofill/v1/retrieve/") + id), 1u) << id;

  const auto& full = (*outcomes[0])[0];
  EXPECT_EQ(full.name, "Main Street 5");
  EXPECT_EQ(full.coordinate, (Coordinate{52.5, 13.4}));
  using Kind = AddressComponent::Kind;
  EXPECT_EQ(full.addressComponents.all(),
            (std::vector<AddressComponent>{{Kind::houseNumber, "5"},
                                           {Kind::street, "Main Street"},
                                           {Kind::postcode, "10115"},
                                           {Kind::place, "Berlin"},
                                           {Kind::country, "Germany"}}));
  const auto& postcode = (*outcomes[0])[1];
  EXPECT_EQ(postcode.addressComponents.all(),
            (std::vector<AddressComponent>{{Kind::postcode, "10117"}}));

  // Selection hands the suggestion back at once, without a request.
  const auto requests = server_.received().size();
  std::vector<Result> selected;
  // The completion runs before select returns, so selected is already filled on the next line.
  facade_->select(full, [&](auto result) { selected.push_back(*result); });
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].formattedAddress, full.formattedAddress);
  EXPECT_EQ(selected[0].coordinate, full.coordinate);
  EXPECT_EQ(selected[0].addressComponents.all(), full.addressComponents.all());
  EXPECT_EQ(server_.received().size(), requests);
}

TEST_F(AddressAutofillTest, FailedRetrievesCompleteOnceWithTheFirstErrorOnlyWhenNoneSucceeded) {
  // af2 fails at once, af5 later.
  const auto failed = forward("zz");
  // Both retrieves fail, af2 with 500 at once and af5 with 401 after 100 ms. The single completion
  // carries af2's error.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(describe(failed[0]),
            "error " + std::to_string(SearchError(SearchError::Generic{500, "", ""}).errorCode()));

  // "no answer" matches the /no route, an empty list. It completes successfully with nothing, and
  // the retrieve count stays at the two from "zz".
  const auto empty = forward("no answer");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(describe(empty[0]), "");
  EXPECT_EQ(requestsTo("/autofill/v1/retrieve/"), 2u);

  // A 200,000-character query must still complete once, as an error.
  const auto huge = forward(std::string(200000, 'm'));
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_FALSE(huge[0]);
}

TEST_F(AddressAutofillTest, ReverseLeavesOutWhatCannotBeASuggestion) {
  // Both points get the same reverse answer. Of its three features, only the one with a valid
  // point becomes a suggestion, even for the out-of-range point.
  for (const Coordinate point : {Coordinate{52.5, 13.4}, Coordinate{95, 200}}) {
    LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
    facade_->suggestions(point, Options(std::vector<Country>{}), calls.completion());
    const auto outcomes = await(calls);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(describe(outcomes[0]), "5 Main Street, Berlin, Germany, 10115;");
  }
}

// Length is counted in user-perceived characters, not bytes: "e" plus a combining mark is three
// bytes but one character, and two are needed.
TEST_F(AddressAutofillTest, QueriesNeedTwoUserPerceivedCharacters) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"", false},
      {"a", false},
      {"ab", true},
      {"e\xCC\x81", false},                         // e + combining acute: one character
      {"\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", true},   // two emoji
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", false},  // emoji with skin tone: one
      {"\xFF", false},                              // one invalid byte
      {" a", true},                                 // not trimmed
  };
  for (const auto& c : cases) {
    const auto query = Query::make(c.text);
    EXPECT_EQ(query.has_value(), c.accepted) << c.text;
    if (query) {
      // An accepted query keeps its text unchanged, so " a" keeps its leading space.
      EXPECT_EQ(query->value(), c.text);
    }
  }
}

TEST_F(AddressAutofillTest, ATokenIsNeededAndAReleasedFacadeAnswersNothing) {
  takeLines();
  // Without a token, create fails and its message is logged as an error.
  const auto missing = Facade::create();
  ASSERT_FALSE(missing);
  EXPECT_EQ(takeLines(), std::vector<std::string>{"error:default >>> " + missing.error().message});

  LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
  facade_->suggestions(*Query::make("ma"), std::nullopt, calls.completion());
  // The facade is released with a request in flight, and no completion may arrive even after 500
  // ms of pumping.
  facade_.reset();
  pumpFor(500ms);
  EXPECT_TRUE(calls.outcomes.empty());
}

}  // namespace
}  // namespace LumoraSearch::AddressAutofill
