// A search-engine delegate that records each call, in order, with whether it
// ran on the main queue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/platform/host/pumped_queue.hpp"

namespace LumoraSearch::test {

// Every callback goes through record, so calls keeps the order in which the callbacks arrived, and
// allOnMainQueue stays false for good once any one of them ran off the main queue.
class RecordingDelegate final : public SearchEngineDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<lumora::host::PumpedQueue> mainQueue)
      : mainQueue_(std::move(mainQueue)) {}

  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                          SearchEngine& engine) override {
    // A retrieved list names the suggestion selected for it.
    const auto& info = *engine.responseInfo();
    // This assumes the engine has response info whenever suggestions arrive. The " via name" tail
    // appears only when the list names a suggestion, e.g. "suggestions:cafe via Cafes".
    record("suggestions:" + info.coreResponse()->request().query +
           (info.suggestion() ? " via " + info.suggestion()->name() : ""));
    lastSuggestions = suggestions;
  }
  void resultResolved(const std::shared_ptr<SearchResult>& result, SearchEngine&) override {
    record("resolved:" + result->name());
    lastResult = result;
  }
  void resultsResolved(const std::vector<std::shared_ptr<SearchResult>>& results,
                       SearchEngine&) override {
    std::string names;
    // Each name is followed by a semicolon, so a batch of Louvre then Cafe Blue records
    // "batch:Louvre;Cafe Blue;" and an empty batch records "batch:".
    for (const auto& result : results)
      names += result->name() + ";";
    record("batch:" + names);
  }
  void searchErrorHappened(const SearchError& error, SearchEngine&) override {
    record("error:" + std::to_string(error.errorCode()));
    lastError = error;
  }

  std::vector<std::string> calls;
  // Starts true, and tests read it after pumping.
  bool allOnMainQueue = true;
  std::vector<std::shared_ptr<SearchSuggestion>> lastSuggestions;
  std::shared_ptr<SearchResult> lastResult;
  std::optional<SearchError> lastError;

 private:
  void record(std::string call) {
    // Sampled as each callback arrives; a single false result keeps the flag false for the rest of
    // the test.
    allOnMainQueue = allOnMainQueue && mainQueue_->isCurrent();
    calls.push_back(std::move(call));
  }
  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_;
};

}  // namespace LumoraSearch::test
