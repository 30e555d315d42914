// The warning that batch selection writes for each suggestion it cannot take,
// for address suggestions, whose type text lists their subtypes.
#include <gtest/gtest.h>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "tests/api/engines/engine_fixture.hpp"

namespace LumoraSearch {
namespace {

// Two address suggestions without a retrievable action.
constexpr const char* kAddressAnswer = R"({"suggestions": [
  {"feature_name": "Main Street", "internal_id": "street.1", "result_type": ["street"]},
  {"feature_name": "Springfield", "internal_id": "place.1", "result_type": ["place", "locality"],
   "action": {"endpoint": "retrieve", "path": "place.1"}}
], "response_uuid": "uuid-address"})";

// Keeps the latest suggestion list the engine hands over. The other two callbacks do nothing,
// because this test watches log lines rather than results or errors.
class Delegate final : public SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                          SearchEngine&) override {
    suggestions = list;
  }
  void resultResolved(const std::shared_ptr<SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const SearchError&, SearchEngine&) override {}

  // Written by suggestionsUpdated. The test polls its size until both suggestions of
  // kAddressAnswer have arrived.
  std::vector<std::shared_ptr<SearchSuggestion>> suggestions;
};

class BatchSelectionLogTest : public test::EngineTest {};

TEST_F(BatchSelectionLogTest, AddressSuggestionsAreNamedWithTheirSubtypes) {
  lumora::test::FakeService service({{"/search/v1/suggest/", 200, kAddressAnswer}});
  const auto engine = makeSearchEngine(service.baseUrl());
  ASSERT_TRUE(engine);
  const auto delegate = std::make_shared<Delegate>();
  engine->setDelegate(delegate);
  engine->search("main");
  ASSERT_TRUE(pumpUntil([&] { return delegate->suggestions.size() == 2; }));

  // Clears the lines written while searching, so the comparison below holds only what select
  // writes.
  takeLines();
  // Both suggestions are selected together, and each gets its own warning in list order. The type
  // text lists every result_type entry, so ["street"] becomes address(street) and ["place",
  // "locality"] becomes address(place, locality). The second line is expected even though that
  // suggestion has an action.
  engine->select(delegate->suggestions);
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{
                "warning:default >>> Unsupported suggestion: Main Street of type: address(street)",
                "warning:default >>> Unsupported suggestion: Springfield of type: address(place, "
                "locality)"}));
}

}  // namespace
}  // namespace LumoraSearch
