// What the sample prints, as plain text for a person or as one JSON object a
// line for a program; the session decides what happens, an output only how
// it looks.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <lumora/api/records/history_record.hpp>
#include <lumora/api/values/search_suggestion.hpp>

namespace sample {

// One keystroke: the text typed so far, the suggestions it brought and how
// long they took.
struct Keystroke {
  std::string query;
  double milliseconds = 0;
  std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>> suggestions;
};

// The history file in Application Support, with the records it holds.
struct HistoryListing {
  std::filesystem::path file;
  bool present = false;
  std::vector<LumoraSearch::HistoryRecord> records;
};

class SampleOutput {
 public:
  virtual ~SampleOutput() = default;
  // What is searched: "offline" with the region folder, or "online" with the URL.
  virtual void started(const std::string& mode, const std::string& source) = 0;
  virtual void keystroke(const Keystroke& keystroke) = 0;
  virtual void selected(const LumoraSearch::SearchSuggestion& suggestion,
                        const LumoraSearch::SearchResult& result) = 0;
  virtual void history(const HistoryListing& listing) = 0;
};

std::unique_ptr<SampleOutput> makeTextOutput(std::ostream& out);
std::unique_ptr<SampleOutput> makeJsonOutput(std::ostream& out);

}  // namespace sample
