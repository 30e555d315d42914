// The application's last request, a search, a query write or a selection,
// gets exactly one answer through the delegate, whatever it typed or
// selected before and in whichever order the service answers, through the
// real core against a loopback service.
#include <gtest/gtest.h>

#include <algorithm>

#include "lumora/api/engines/search_engine.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/engines/recording_delegate.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

using lumora::test::FakeService;
using lumora::test::readFixture;

// The list shown for every text: a category, a query suggestion and a result
// without a center, which the engine retrieves to resolve.
constexpr const char* kListAnswer = R"({"suggestions": [
  {"feature_name": "Cafes", "internal_id": "cat.cafe", "result_type": ["category"],
   "action": {"endpoint": "retrieve", "path": "cat.cafe"}},
  {"feature_name": "Cafes nearby", "internal_id": "q.cafe", "result_type": ["query"],
   "action": {"endpoint": "retrieve", "path": "q.cafe"}},
  {"feature_name": "Louvre", "internal_id": "poi.202", "result_type": ["poi"],
   "action": {"endpoint": "retrieve", "path": "poi.202"}}
], "response_uuid": "uuid-list"})";

constexpr auto kSlow = 150ms;
// Each run holds back the answers to one of these.
constexpr const char* kHeldBack[] = {"/search/v1/suggest/", "/search/v1/retrieve/"};

// One call on the engine; a selection picks from the list shown for "cafe"
// before the case starts, and `awaitAnswer` lets the main queue run until
// the delegate hears something.
struct Step {
  enum Kind { search, writeQuery, select, awaitAnswer } kind;
  std::string text = "";
};

struct LatestCase {
  const char* name;
  std::vector<Step> steps;
  // The delegate's calls from the first step on, in any order.
  std::vector<std::string> calls;
};

class LatestRequestTest : public test::EngineTest {
 protected:
  void TearDown() override {
    engine_.reset();
    EngineTest::TearDown();
  }

  // The delegate's calls for `steps`, with `slowPath`'s answers held back,
  // once `expected` have come (however slow the machine) and any others had
  // the time to.
  std::vector<std::string> callsFor(const std::vector<Step>& steps, const std::string& slowPath,
                                    size_t expected) {
    for (const char* path : kHeldBack)
      service_.delay(path, {});
    engine_ = makeSearchEngine(service_.baseUrl());
    delegate_ = std::make_shared<test::RecordingDelegate>(mainQueue_);
    engine_->setDelegate(delegate_);
    engine_->search("cafe");
    EXPECT_TRUE(pumpUntil([&] { return !delegate_->calls.empty(); }));
    const auto shown = engine_->suggestions();
    delegate_->calls.clear();

    service_.delay(slowPath, kSlow);
    for (const auto& step : steps) {
      switch (step.kind) {
        case Step::search:
          engine_->search(step.text);
          break;
        case Step::writeQuery:
          engine_->setQuery(step.text);
          break;
        case Step::select:
          for (const auto& suggestion : shown)
            if (suggestion->name() == step.text) engine_->select(suggestion);
          break;
        case Step::awaitAnswer: {
          const auto heard = delegate_->calls.size();
          EXPECT_TRUE(pumpUntil([&] { return delegate_->calls.size() > heard; }));
          break;
        }
      }
    }
    EXPECT_TRUE(pumpUntil([&] { return delegate_->calls.size() >= expected; }));
    pumpFor(kSlow + 250ms);
    EXPECT_TRUE(delegate_->allOnMainQueue);
    auto calls = delegate_->calls;
    std::sort(calls.begin(), calls.end());
    return calls;
  }

  FakeService service_{{{"/search/v1/suggest/", 200, kListAnswer},
                        {"/search/v1/retrieve", 200, readFixture("omni_retrieve.json")}}};
  std::shared_ptr<test::RecordingDelegate> delegate_;
  std::shared_ptr<SearchEngine> engine_;
};

TEST_F(LatestRequestTest, OnlyTheLastRequestIsAnsweredWhateverCameBeforeIt) {
  const Step search{Step::search, "cafes"};
  const Step await{Step::awaitAnswer};
  const Step category{Step::select, "Cafes"};
  const Step query{Step::select, "Cafes nearby"};
  const std::string searched = "suggestions:cafes";
  const std::string viaCategory = "suggestions:cafe via Cafes";
  const std::string viaQuery = "suggestions:cafe via Cafes nearby";
  const std::vector<LatestCase> cases = {
      {"category tapped while a newer search runs", {search, category}, {viaCategory}},
      {"query suggestion tapped while a newer search runs", {search, query}, {viaQuery}},
      {"category from the earlier list after the newer answer",
       {search, await, category},
       {searched, viaCategory}},
      {"query suggestion from the earlier list after the newer answer",
       {search, await, query},
       {searched, viaQuery}},
      {"category tapped while a query write runs",
       {{Step::writeQuery, "cafes"}, category},
       {viaCategory}},
      {"selection, then typing", {category, search}, {searched}},
      {"selection, then a query write", {category, {Step::writeQuery, "cafes"}}, {searched}},
      {"two selections", {category, query}, {viaQuery}},
      {"two selections, the other way round", {query, category}, {viaCategory}},
      // A resolved result changes no list, so the search is answered too.
      {"result tapped while a newer search runs",
       {search, {Step::select, "Louvre"}},
       {"resolved:Louvre", searched}},
      {"typing back to an earlier text",
       {{Step::search, "par"}, {Step::search, "pari"}, {Step::search, "par"}},
       {"suggestions:par"}},
      {"the same text twice", {{Step::search, "par"}, {Step::search, "par"}}, {"suggestions:par"}},
  };
  for (const char* slowPath : kHeldBack) {
    for (const auto& entry : cases) {
      auto expected = entry.calls;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(callsFor(entry.steps, slowPath, expected.size()), expected)
          << entry.name << ", answers to " << slowPath << " held back";
    }
  }
}

}  // namespace
}  // namespace LumoraSearch
