// The link to the core: answers reach the main queue, core errors become
// public errors (with their log lines), values that are not the core's are
// refused, and highlights pass the name and query in the core's order.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/engines/highlights_calculator.hpp"
#include "tests/api/engines/main_queue_fixture.hpp"
#include "tests/api/values/core_answer_builder.hpp"
#include "tests/api/values/log_capture.hpp"

namespace LumoraSearch {
namespace {

namespace core = lumora::search;
using namespace std::chrono_literals;

// Each case wraps one core error in a response and checks the public error it maps to and the log
// lines it produces. The HTTP and connection errors log nothing here, while the internal error and
// the cancellation each log one error line.
TEST(CoreResponseTest, CoreErrorsBecomePublicErrors) {
  struct Case {
    core::Error error;
    SearchError expected;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {core::HttpError{401, "Unauthorized"},
       SearchError::Generic{401, "LumoraCoreSearchErrorDomain", "Unauthorized"},
       {}},
      {core::InternalError{"Invalid json response"},
       SearchError::InternalSearchRequestError{"Invalid json response"},
       {"error:default >>> Search request failed: Invalid json response"}},
      {core::RequestCancelled{"Request was cancelled"},
       SearchError::SearchRequestCancelled{},
       {"error:default >>> Search request cancelled"}},
      {core::ConnectionError{"refused"}, SearchError::ResponseProcessingFailed{}, {}},
  };
  for (const auto& c : cases) {
    core::SearchResponse response;
    response.results = core::makeError(c.error);
    const auto wrapped = wrapCoreResponse(response);
    // The capture starts after wrapping, so only lines written while reading results are counted.
    test::LogCapture log(LoggerLevel::warning);
    const auto results = wrapped->results();
    ASSERT_FALSE(results);
    EXPECT_EQ(results.error(), c.expected);
    EXPECT_EQ(log.lines(), c.lines);
    // A second read must fail as well. The count below shows that its line is written a second
    // time.
    EXPECT_FALSE(wrapped->results());
    EXPECT_EQ(log.lines().size(), 2 * c.lines.size());  // mapped, and logged, on each read
  }
  // Repeats the HTTP case to look inside Generic. The error keeps the core's domain, while the
  // platform error built from it reports the library's own domain.
  core::SearchResponse http;
  http.results = core::makeError(core::HttpError{401, "Unauthorized"});
  const auto error = wrapCoreResponse(http)->results().error();
  const auto* generic = std::get_if<SearchError::Generic>(&error.value());
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->domain, "LumoraCoreSearchErrorDomain");
  EXPECT_EQ(error.toPlatformError().domain, "LumoraSearchErrorDomain");
}

// A result taken from a wrapped response is held by shared pointer and stays readable after the
// wrapper goes out of scope.
TEST(CoreResponseTest, ResultsOutliveTheirResponseHandle) {
  std::shared_ptr<const CoreSearchResultProtocol> kept;
  {
    auto wrapped = wrapCoreResponse(test::coreResponse({test::fullCoreResult(9)}));
    kept = wrapped->results().value().front();
  }
  // fullCoreResult(9) carries the id "poi.9", the server index 9 and the center checked below.
  EXPECT_EQ(kept->id(), "poi.9");
  EXPECT_EQ(kept->serverIndex(), 9);
  EXPECT_EQ(kept->center(), (Coordinate{52.52, 13.4}));
}

// Ranges are start and length, and matching ignores case, because "main" matches "Main" at code
// point 4 with length 4.
TEST(HighlightsTest, NameAndQueryReachTheCoreInItsOrder) {
  // The query is a word inside the name; swapped, the match would sit at 0.
  EXPECT_EQ(HighlightsCalculator::calculate("main", "Old Main Street"),
            (std::vector<HighlightRange>{{4, 4}}));
  EXPECT_EQ(HighlightsCalculator::calculate("Old Main Street", "main"),
            (std::vector<HighlightRange>{{0, 4}}));
  // Positions count code points: the emoji is one.
  EXPECT_EQ(HighlightsCalculator::calculate("main", "\U0001F600 Main"),
            (std::vector<HighlightRange>{{2, 4}}));
  // Raw bytes in the query or in the name must not make the calculation throw. Only the absence of
  // a throw is checked, not the ranges.
  EXPECT_NO_THROW(HighlightsCalculator::calculate("\xff\xfe", "Main \xc3"));
  // The same holds when the raw bytes sit before a real match in the name.
  EXPECT_NO_THROW(HighlightsCalculator::calculate("main", "\xed\xa0\x80 main"));
}

// Offsets are read as start and end pairs, and each becomes {start, end - start}. {0, 3, 5, 9}
// gives {0, 3} and {5, 4}. A trailing unpaired offset is dropped, so {2, 4, 7} gives only {2, 2},
// and {7} gives nothing.
TEST(HighlightsTest, OffsetsPairUp) {
  struct Case {
    std::vector<uint32_t> offsets;
    std::vector<HighlightRange> ranges;
  };
  const std::vector<Case> cases = {
      {{0, 3, 5, 9}, {{0, 3}, {5, 4}}},
      {{2, 4, 7}, {{2, 2}}},
      {{7}, {}},
      {{}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighlightsCalculator::rangesFromOffsets(c.offsets), c.ranges);
}

// A result of another implementation than the core's.
class ForeignResult final : public CoreSearchResultProtocol {
 public:
  const std::string& id() const override { return text_; }
  const std::vector<core::ResultType>& types() const override { return types_; }
  const std::vector<std::string>& names() const override { return texts_; }
  const std::vector<std::string>& languages() const override { return texts_; }
  const std::optional<std::string>& descrAddress() const override { return none_; }
  std::optional<Coordinate> center() const override { return Coordinate{1, 2}; }
  std::optional<double> eta() const override { return std::nullopt; }
  const std::optional<std::vector<std::string>>& categories() const override { return list_; }
  const std::optional<std::string>& icon() const override { return none_; }
  const std::optional<std::vector<core::RoutablePoint>>& routablePoints() const override {
    return points_;
  }
  const std::optional<core::SuggestAction>& action() const override { return action_; }
  std::optional<int64_t> serverIndex() const override { return std::nullopt; }
  std::optional<double> distance() const override { return std::nullopt; }
  const std::optional<std::vector<core::SearchAddress>>& addresses() const override {
    return addresses_;
  }
  const std::optional<std::string>& matchingName() const override { return none_; }
  const std::optional<core::ResultMetadata>& metadata() const override { return metadata_; }
  std::optional<core::ResultAccuracy> accuracy() const override { return std::nullopt; }
  const std::optional<std::string>& layer() const override { return none_; }
  const std::optional<std::string>& userRecordID() const override { return none_; }

 private:
  // Every accessor returns one of these default-constructed members, so all texts and lists are
  // empty and every optional is unset. center alone returns a fixed value.
  std::string text_;
  std::vector<core::ResultType> types_;
  std::vector<std::string> texts_;
  std::optional<std::string> none_;
  std::optional<std::vector<std::string>> list_;
  std::optional<std::vector<core::RoutablePoint>> points_;
  std::optional<core::SuggestAction> action_;
  std::optional<std::vector<core::SearchAddress>> addresses_;
  std::optional<core::ResultMetadata> metadata_;
};

// Each test gets a fresh engine over the real core, with the main-queue fixture around it.
class CoreEngineLinkTest : public test::MainQueueTest {
 protected:
  void SetUp() override {
    MainQueueTest::SetUp();
    // Online requests go to a closed port on this machine: refused at once.
    engine_ = makeCoreSearchEngine(std::make_shared<core::SearchEngine>(
        core::EngineOptions{"token", "http://127.0.0.1:9", core::ApiType::Omni, {}, {}}, nullptr));
  }
  // The engine is released before the base teardown runs, which reverses the order of SetUp.
  void TearDown() override {
    engine_.reset();
    MainQueueTest::TearDown();
  }

  std::shared_ptr<CoreSearchEngineProtocol> engine_;
};

// A refused connection still produces an answer. The response is non-null, keeps the query in its
// request, and holds an error as its results. The check inside the callback shows it is delivered
// on the main queue.
TEST_F(CoreEngineLinkTest, AnswersArriveOnTheMainQueue) {
  std::optional<std::shared_ptr<const CoreSearchResponseProtocol>> answer;
  bool onMain = false;
  engine_->search("cafe", {}, core::SearchOptions{}, [&](auto response) {
    onMain = mainQueue_->isCurrent();
    answer = response;
  });
  ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(onMain);
  ASSERT_NE(*answer, nullptr);
  EXPECT_EQ((*answer)->request().query, "cafe");
  EXPECT_FALSE((*answer)->results());
}

// Every call that takes a result refuses one not made by the core. retrieve answers with a null
// response, and makeFeedbackEvent fails with IncorrectSearchResultForFeedback without calling its
// callback.
TEST_F(CoreEngineLinkTest, ForeignValuesAreRefused) {
  const auto foreign = std::make_shared<ForeignResult>();
  std::optional<std::shared_ptr<const CoreSearchResponseProtocol>> answer;
  engine_->retrieve({}, foreign, [&](auto response) { answer = response; });
  EXPECT_FALSE(answer);  // never inside the call
  // The null answer appears only once the main queue is pumped.
  ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, nullptr);

  bool called = false;
  const auto feedback =
      engine_->makeFeedbackEvent({}, foreign, [&](std::string) { called = true; });
  ASSERT_FALSE(feedback);
  EXPECT_EQ(feedback.error(), SearchError(SearchError::IncorrectSearchResultForFeedback{}));
  EXPECT_FALSE(called);

  engine_->onSelected({}, foreign);  // ignored without reaching the core
  std::optional<std::shared_ptr<const CoreSearchResponseProtocol>> bucket;
  // A bucket retrieve that holds the foreign result still answers with a non-null response.
  engine_->retrieveBucket({}, {foreign}, [&](auto response) { bucket = response; });
  ASSERT_TRUE(pumpUntil([&] { return bucket.has_value(); }));
  ASSERT_NE(*bucket, nullptr);
}

}  // namespace
}  // namespace LumoraSearch
