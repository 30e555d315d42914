// One public search engine driven as an application drives it: this thread
// pumps the main queue, where the engine lives and its delegate hears the
// answers, and each keystroke is waited for and timed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <lumora/api/engines/search_engine.hpp>
#include <lumora/platform/common/expected.hpp>
#include <lumora/platform/host/pumped_queue.hpp>
#include "samples/sample_output.hpp"

namespace sample {

// Why a keystroke or a selection brought no suggestions or result.
struct SearchFailure {
  std::string text;
  // No HTTP answer came: no connection, or nothing within the time limit.
  bool noAnswer = false;
};

class SearchSession {
 public:
  // How long one answer may take before the session gives up.
  static constexpr std::chrono::seconds kAnswerLimit{30};

  explicit SearchSession(std::shared_ptr<lumora::host::PumpedQueue> mainQueue);
  ~SearchSession();
  SearchSession(const SearchSession&) = delete;
  SearchSession& operator=(const SearchSession&) = delete;

  // The engine to drive; the session becomes its delegate.
  void attach(std::shared_ptr<LumoraSearch::SearchEngine> engine);
  LumoraSearch::SearchEngine& engine() { return *engine_; }

  // Runs main-queue tasks until `done` holds or `limit` passes; false then.
  // Sleeps while the queue is empty, so `done` must turn true in a main-queue
  // task.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kAnswerLimit);

  // Types `query` (the whole text typed so far) and waits for its suggestions.
  lumora::common::Expected<Keystroke, SearchFailure> type(const std::string& query);
  // Selects a suggestion and waits for the result it resolves to.
  lumora::common::Expected<std::shared_ptr<LumoraSearch::SearchResult>, SearchFailure> select(
      const std::shared_ptr<LumoraSearch::SearchSuggestion>& suggestion);

 private:
  class Delegate;

  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_;
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<LumoraSearch::SearchEngine> engine_;
};

// The error's description and failure reason, as the platform shows them,
// and its code.
std::string describe(const LumoraSearch::SearchError& error);

}  // namespace sample
