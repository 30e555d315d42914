/*
 * Drives a search engine synchronously from the thread that pumps the main queue. type and select
 * each clear the delegate's stored answer, call the engine, then pump main-queue tasks until the
 * delegate's callbacks record an answer or kAnswerLimit passes. The delegate's optionals are the
 * only state the engine's callbacks and the waiting calls share. attach must come before type or
 * select, since both dereference engine_.
 */
#include "samples/search_session.hpp"

#include <variant>

namespace sample {

using LumoraSearch::SearchEngine;
using LumoraSearch::SearchError;
using LumoraSearch::SearchResult;
using LumoraSearch::SearchSuggestion;

std::string describe(const SearchError& error) {
  const auto info = error.errorUserInfo();
  const auto entry = [&](const char* key) {
    const auto found = info.find(key);
    return found == info.end() ? std::string() : found->second;
  };
  // An empty description falls back to "search error"; description "Not found", reason "Try again"
  // and code 404 give "Not found Try again (error 404)".
  auto text = entry(lumora::host::PlatformError::kLocalizedDescriptionKey);
  if (text.empty()) text = "search error";
  if (const auto reason = entry(lumora::host::PlatformError::kLocalizedFailureReasonKey);
      !reason.empty())
    text += " " + reason;
  return text + " (error " + std::to_string(error.errorCode()) + ")";
}

namespace {

SearchFailure failure(const std::string& what, const SearchError& error) {
  // The engine reports a request that got no HTTP answer as a response it
  // could not process; an answer with an HTTP error status has that status
  // as its code.
  return {"\"" + what + "\": " + describe(error),
          std::holds_alternative<SearchError::ResponseProcessingFailed>(error.value())};
}

// A timeout counts as no answer, the same as a request that never reached the service.
SearchFailure timedOut(const std::string& what) {
  return {"no answer to \"" + what + "\" within " +
              std::to_string(SearchSession::kAnswerLimit.count()) + " s",
          true};
}

}  // namespace

// Keeps the answer the session waits for; runs on the main queue, which is
// this thread.
class SearchSession::Delegate final : public LumoraSearch::SearchEngineDelegate {
 public:
  // Called before each request so an answer left from the previous request is not taken for the
  // new one.
  void reset() {
    suggestions.reset();
    result.reset();
    error.reset();
  }
  // Any of the three fields counts, so type stops waiting at the first callback of any kind.
  bool answered() const { return suggestions || result || error; }

  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                          SearchEngine&) override {
    suggestions = list;
  }
  // Offline results arrive here; only the suggestion list is kept, the same as with online
  // suggestions.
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
  // With a condition that never holds, this simply runs main-queue tasks for 50 ms, so tasks left
  // from the last request run while the queue and delegate still exist.
  pumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

void SearchSession::attach(std::shared_ptr<SearchEngine> engine) {
  engine_ = std::move(engine);
  engine_->setDelegate(delegate_);
}

bool SearchSession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // drain returns how many tasks ran; only when none ran does it block until a task arrives or
    // the deadline passes, and at the deadline done is checked once more so an answer in the last
    // batch still counts.
    if (mainQueue_->drain() == 0 && !mainQueue_->waitForTask(end)) return done();
  }
  return true;
}

lumora::common::Expected<Keystroke, SearchFailure> SearchSession::type(const std::string& query) {
  delegate_->reset();
  const auto start = std::chrono::steady_clock::now();
  engine_->search(query);
  if (!pumpUntil([this] { return delegate_->answered(); }))
    return lumora::common::makeUnexpected(timedOut(query));
  // The time covers the search call and all pumping up to the answer, in milliseconds as a double.
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (delegate_->error) return lumora::common::makeUnexpected(failure(query, *delegate_->error));
  return Keystroke{query, took.count(), std::move(*delegate_->suggestions)};
}

lumora::common::Expected<std::shared_ptr<SearchResult>, SearchFailure> SearchSession::select(
    const std::shared_ptr<SearchSuggestion>& suggestion) {
  delegate_->reset();
  engine_->select(suggestion);
  // Unlike type, a suggestions callback alone does not end the wait; only a result or an error
  // does.
  if (!pumpUntil([this] { return delegate_->result || delegate_->error; }))
    return lumora::common::makeUnexpected(timedOut(suggestion->name()));
  if (delegate_->error)
    return lumora::common::makeUnexpected(failure(suggestion->name(), *delegate_->error));
  return *delegate_->result;
}

}  // namespace sample
