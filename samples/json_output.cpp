// The sample's output for programs: one JSON object a line, each with an
// "event" field ("started", "keystroke", "selected", "history").
#include <nlohmann/json.hpp>
#include <ostream>

#include "samples/result_fields.hpp"
#include "samples/sample_output.hpp"

namespace sample {
namespace {

using nlohmann::json;

// Longitude comes before latitude here, the reverse of the text output's order.
json coordinateJson(LumoraSearch::Coordinate coordinate) {
  return json::array({coordinate.longitude, coordinate.latitude});
}

// The "coordinate" key is written only when the suggestion is already a full result; any other
// suggestion has no coordinate to show.
json suggestionJson(const LumoraSearch::SearchSuggestion& suggestion) {
  json item = {{"name", suggestion.name()},
               {"address", addressLine(suggestion.address())},
               {"type", typeText(suggestion.suggestionType())}};
  if (const auto coordinate = coordinateOf(suggestion))
    item["coordinate"] = coordinateJson(*coordinate);
  return item;
}

// A result always has a coordinate, so unlike suggestionJson every object gets the key; history
// records are written through here too.
json resultJson(const LumoraSearch::SearchResult& result) {
  return {{"name", result.name()},
          {"address", addressLine(result.address())},
          {"type", typeText(result.type().suggestType())},
          {"coordinate", coordinateJson(result.coordinate())}};
}

class JsonOutput final : public SampleOutput {
 public:
  explicit JsonOutput(std::ostream& out) : out_(out) {}

  void started(const std::string& mode, const std::string& source) override {
    write({{"event", "started"}, {"mode", mode}, {"source", source}});
  }

  // The suggestions keep the engine's order, and a keystroke with none still writes "suggestions":
  // [].
  void keystroke(const Keystroke& keystroke) override {
    json suggestions = json::array();
    for (const auto& suggestion : keystroke.suggestions)
      suggestions.push_back(suggestionJson(*suggestion));
    write({{"event", "keystroke"},
           {"query", keystroke.query},
           {"milliseconds", keystroke.milliseconds},
           {"suggestions", std::move(suggestions)}});
  }

  void selected(const LumoraSearch::SearchSuggestion& suggestion,
                const LumoraSearch::SearchResult& result) override {
    write(
        {{"event", "selected"}, {"suggestion", suggestion.name()}, {"result", resultJson(result)}});
  }

  // Each record is a result object plus its UTC timestamp; a missing file gives "present": false
  // and an empty "records" array.
  void history(const HistoryListing& listing) override {
    json records = json::array();
    for (const auto& record : listing.records) {
      auto item = resultJson(record);
      item["timestamp"] = utcTimestamp(record.timestamp());
      records.push_back(std::move(item));
    }
    write({{"event", "history"},
           {"file", listing.file.string()},
           {"present", listing.present},
           {"records", std::move(records)}});
  }

 private:
  // dump(-1) writes the object compactly with no newlines inside, so each event stays on one line;
  // flushing lets a reading program see each event as soon as it is written.
  void write(const json& line) {
    // Bad UTF-8 from a service becomes U+FFFD instead of an exception.
    out_ << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
  }

  std::ostream& out_;
};

}  // namespace

// The output keeps a reference to `out`, so the stream must outlive it.
std::unique_ptr<SampleOutput> makeJsonOutput(std::ostream& out) {
  return std::make_unique<JsonOutput>(out);
}

}  // namespace sample
