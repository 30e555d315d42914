/*
 * Runs the two kinds of session over a SearchSession and passes what happens to a SampleOutput.
 * The scripted run types a fixed list of queries, then selects the first resolvable suggestion of
 * the fourth. The interactive run types each input line and treats ":N" as selecting the Nth
 * suggestion of the last list. A selection is recorded in the local history provider and followed
 * by a listing of the history file; the first search failure ends either run.
 */
#include "samples/typing_sessions.hpp"

#include <charconv>
#include <cstdio>
#include <optional>

#include <lumora/api/engines/service_provider.hpp>
#include <lumora/api/records/history_record.hpp>
#include "samples/history_file.hpp"

namespace sample {
namespace {

using lumora::common::makeUnexpected;
using Suggestions = std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>;

// The scripted keystroke whose first result is selected.
constexpr size_t kSelectedKeystroke = 3;

// Only suggestions that resolve into a result: selecting a category or a
// query brings a new list instead.
bool resolvable(const LumoraSearch::SearchSuggestion& suggestion) {
  // A SearchResultSuggestion or a full SearchResult counts; any other dynamic type does not.
  return dynamic_cast<const LumoraSearch::SearchResultSuggestion*>(&suggestion) != nullptr ||
         dynamic_cast<const LumoraSearch::SearchResult*>(&suggestion) != nullptr;
}

lumora::common::Expected<void, SearchFailure> selectAndShow(
    SearchSession& session, SampleOutput& output,
    const std::shared_ptr<LumoraSearch::SearchSuggestion>& suggestion) {
  auto result = session.select(suggestion);
  if (!result) return makeUnexpected(result.error());
  output.selected(*suggestion, **result);
  // The library keeps no history by itself: an application records what its
  // user picked.
  const auto& history = LumoraSearch::ServiceProvider::shared().localHistoryProvider();
  // The record is stamped with the time of selection, which readHistoryFile sorts by.
  history->add(LumoraSearch::HistoryRecord(LumoraSearch::HistoryRecord::HistoryType::result,
                                           **result, lumora::host::Date::now()));
  history->flush();  // saved on the provider's queue: shown once it is in the file
  output.history(readHistoryFile());
  return {};
}

// The number N of a ":N" line.
std::optional<size_t> selectionNumber(const std::string& line) {
  // A line needs ':' and at least one more character, and from_chars must consume all the rest, so
  // ":2x", ": 2" and ":-1" give nothing and are typed as a query instead.
  if (line.size() < 2 || line[0] != ':') return std::nullopt;
  size_t number = 0;
  const auto [end, error] = std::from_chars(line.data() + 1, line.data() + line.size(), number);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return number;
}

}  // namespace

const std::vector<std::string>& scriptedKeystrokes() {
  static const std::vector<std::string> keystrokes{"par", "pari", "paris",
                                                   "Rue Victor Hugo 12 Paris", "Berlni"};
  return keystrokes;
}

lumora::common::Expected<void, SearchFailure> runScriptedSession(SearchSession& session,
                                                                 SampleOutput& output) {
  Suggestions toSelect;
  for (size_t i = 0; i < scriptedKeystrokes().size(); ++i) {
    auto keystroke = session.type(scriptedKeystrokes()[i]);
    if (!keystroke) return makeUnexpected(keystroke.error());
    output.keystroke(*keystroke);
    // With kSelectedKeystroke at 3, the list kept is that of "Rue Victor Hugo 12 Paris", the
    // fourth entry.
    if (i == kSelectedKeystroke) toSelect = keystroke->suggestions;
  }
  // When no suggestion in that list resolves, nothing is selected and only the history file is
  // listed.
  for (const auto& suggestion : toSelect)
    if (resolvable(*suggestion)) return selectAndShow(session, output, suggestion);
  output.history(readHistoryFile());
  return {};
}

lumora::common::Expected<void, SearchFailure> runInteractiveSession(SearchSession& session,
                                                                    SampleOutput& output,
                                                                    std::istream& input) {
  Suggestions last;
  // Reading stops at an empty line or at end of input, and both end the session without error.
  for (std::string line; std::getline(input, line) && !line.empty();) {
    if (const auto number = selectionNumber(line)) {
      // N counts from 1 against the last keystroke's list; 0, a number past its end, or a category
      // or query suggestion prints a note to standard error and the loop goes on. Before the first
      // query the list is empty, so every N is refused.
      if (*number == 0 || *number > last.size() || !resolvable(*last[*number - 1])) {
        std::fprintf(stderr, "no suggestion %zu to select\n", *number);
        continue;
      }
      if (auto shown = selectAndShow(session, output, last[*number - 1]); !shown) return shown;
      continue;
    }
    auto keystroke = session.type(line);
    if (!keystroke) return makeUnexpected(keystroke.error());
    output.keystroke(*keystroke);
    // Moving leaves the keystroke's own list empty, which is fine since it has already been
    // printed.
    last = std::move(keystroke->suggestions);
  }
  return {};
}

}  // namespace sample
