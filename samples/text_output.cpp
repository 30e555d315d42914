// The sample's output for a person: one line per keystroke with its time,
// one line per suggestion with its address.
#include <cstdio>
#include <ostream>

#include "samples/result_fields.hpp"
#include "samples/sample_output.hpp"

namespace sample {
namespace {

std::string coordinateText(LumoraSearch::Coordinate coordinate) {
  char text[64];
  // Latitude comes first here, with five decimals, e.g. "40.71780, -73.95710", the reverse of the
  // JSON array order.
  std::snprintf(text, sizeof text, "%.5f, %.5f", coordinate.latitude, coordinate.longitude);
  return text;
}

// "name — address  [type]"
std::string oneLine(const std::string& name, const std::optional<LumoraSearch::Address>& address,
                    const LumoraSearch::SearchSuggestType& type) {
  const auto where = addressLine(address);
  // The dash and address are left out when addressLine gives an empty string, e.g. "Cafe  [poi]".
  return name + (where.empty() ? "" : " — " + where) + "  [" + typeText(type) + "]";
}

class TextOutput final : public SampleOutput {
 public:
  explicit TextOutput(std::ostream& out) : out_(out) {}

  void started(const std::string& mode, const std::string& source) override {
    if (mode == "offline")
      out_ << "Offline search over the region in " << source
           << " (the demo region's street addresses are generated, not real)\n";
    else
      out_ << "Online search against " << source << "\n";
  }

  void keystroke(const Keystroke& keystroke) override {
    char time[32];
    // %8.1f right-aligns the time in eight characters, so 12.345 gives "    12.3 ms".
    std::snprintf(time, sizeof time, "%8.1f ms", keystroke.milliseconds);
    const std::string typed = "> " + keystroke.query;
    // Pads the typed text to column 40 so the times line up; "> paris" (7 characters) gets 33
    // spaces, and text of 40 characters or more still gets one.
    out_ << "\n" << typed << std::string(typed.size() < 40 ? 40 - typed.size() : 1, ' ') << time;
    out_ << "  " << keystroke.suggestions.size() << " suggestion"
         << (keystroke.suggestions.size() == 1 ? "" : "s") << "\n";
    for (size_t i = 0; i < keystroke.suggestions.size(); ++i) {
      const auto& suggestion = *keystroke.suggestions[i];
      // Numbers count from 1 to match the interactive ":N" selection; one space less from 10 on
      // keeps the dots aligned up to 99.
      out_ << (i < 9 ? "   " : "  ") << i + 1 << ". "
           << oneLine(suggestion.name(), suggestion.address(), suggestion.suggestionType()) << "\n";
      out_ << std::flush;
    }
  }

  void selected(const LumoraSearch::SearchSuggestion& suggestion,
                const LumoraSearch::SearchResult& result) override {
    out_ << "\nselected \"" << suggestion.name() << "\", resolved to:\n"
         << "   " << oneLine(result.name(), result.address(), result.type().suggestType()) << "\n"
         << "   at " << coordinateText(result.coordinate()) << "\n";
  }

  void history(const HistoryListing& listing) override {
    out_ << "\nhistory file " << listing.file.string();
    // A missing file prints one line and no count, while a file that exists but cannot be read or
    // decoded prints "0 records".
    if (!listing.present) {
      out_ << ": not there (nothing recorded)\n";
      return;
    }
    out_ << ": " << listing.records.size() << " record" << (listing.records.size() == 1 ? "" : "s")
         << "\n";
    for (const auto& record : listing.records)
      out_ << "   " << utcTimestamp(record.timestamp()) << "  "
           << oneLine(record.name(), record.address(), record.type().suggestType()) << "\n";
  }

 private:
  std::ostream& out_;
};

}  // namespace

// The output keeps a reference to `out`, so the stream must outlive it.
std::unique_ptr<SampleOutput> makeTextOutput(std::ostream& out) {
  return std::make_unique<TextOutput>(out);
}

}  // namespace sample
