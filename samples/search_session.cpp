#include "samples/search_session.hpp"

#include <thread>

namespace sample {

using LumoraSearch::SearchEngine;
using LumoraSearch::SearchError;
using LumoraSearch::SearchResult;
using LumoraSearch::SearchSuggestion;

std::string describe(const SearchError& error) {
  const auto info = error.errorUserInfo();
  const auto found = info.find("NSLocalizedDescription");
  const auto code = " (error " + std::to_string(error.errorCode()) + ")";
  return found == info.end() ? "search error" + code : found->second + code;
}

// Keeps the answer the session waits for; runs on the main queue, which is
// this thread.
class SearchSession::Delegate final : public LumoraSearch::SearchEngineDelegate {
 public:
  void reset() {
    suggestions.reset();
    result.reset();
    error.reset();
  }
  bool answered() const { return suggestions || result || error; }

  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                          SearchEngine&) override {
    suggestions = list;
  }
  void offlineResultsUpdated(const std::vector<std::shared_ptr<SearchResult>>&,
                             const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                             SearchEngine&) override {
    suggestions = list;
  }
  void resultResolved(const std::shared_ptr<SearchResult>& resolved, SearchEngine&) override {
    result = resolved;
  }
  void searchErrorHappened(const SearchError& searchError, SearchEngine&) override {
    error = searchError;
  }

  std::optional<std::vector<std::shared_ptr<SearchSuggestion>>> suggestions;
  std::optional<std::shared_ptr<SearchResult>> result;
  std::optional<SearchError> error;
};

SearchSession::SearchSession(std::shared_ptr<lumora::host::PumpedQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), delegate_(std::make_shared<Delegate>()) {}

SearchSession::~SearchSession() {
  // Answers still on the way find the engine gone.
  engine_.reset();
  pumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

void SearchSession::attach(std::shared_ptr<SearchEngine> engine) {
  engine_ = std::move(engine);
  engine_->setDelegate(delegate_);
}

bool SearchSession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (mainQueue_->drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

lumora::common::Expected<Keystroke, std::string> SearchSession::type(const std::string& query) {
  delegate_->reset();
  const auto start = std::chrono::steady_clock::now();
  engine_->search(query);
  if (!pumpUntil([this] { return delegate_->answered(); }))
    return lumora::common::makeUnexpected("no answer to \"" + query + "\" within " +
                                          std::to_string(kAnswerLimit.count()) + " s");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (delegate_->error)
    return lumora::common::makeUnexpected("\"" + query + "\": " + describe(*delegate_->error));
  return Keystroke{query, took.count(), std::move(*delegate_->suggestions)};
}

lumora::common::Expected<std::shared_ptr<SearchResult>, std::string> SearchSession::select(
    const std::shared_ptr<SearchSuggestion>& suggestion) {
  delegate_->reset();
  engine_->select(suggestion);
  if (!pumpUntil([this] { return delegate_->result || delegate_->error; }))
    return lumora::common::makeUnexpected("no result for \"" + suggestion->name() + "\" within " +
                                          std::to_string(kAnswerLimit.count()) + " s");
  if (delegate_->error)
    return lumora::common::makeUnexpected("\"" + suggestion->name() +
                                          "\": " + describe(*delegate_->error));
  return *delegate_->result;
}

}  // namespace sample
