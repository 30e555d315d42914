// Reading whole answers into parsed results, against rapidjson's bare
// document parse of the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <string>

#include <rapidjson/document.h>

#include "lumora/core/results/geocoding_parser.hpp"
#include "lumora/core/results/omni_parser.hpp"

namespace {

using lumora::search::ParsedResults;
using lumora::search::ResultsSet;

// `pattern` with every `mark` replaced by `value`.
std::string fill(std::string pattern, char mark, const std::string& value) {
  // The search resumes after the inserted value, so a value that itself holds the mark is not
  // scanned again; fill("a#b#", '#', "12") gives "a12b12".
  for (size_t at = pattern.find(mark); at != std::string::npos;
       at = pattern.find(mark, at + value.size())) {
    pattern.replace(at, 1, value);
  }
  return pattern;
}

// `count` copies of an element pattern, `#` numbered, as the answer's array.
std::string answer(std::string head, const std::string& element, int count) {
  // `head` must end in an open array, and the result closes it with "]}"; count 2 gives head + e0
  // + "," + e1 + "]}", and count 0 gives an empty array.
  for (int i = 0; i < count; ++i) {
    if (i != 0) head += ',';
    head += fill(element, '#', std::to_string(i));
  }
  return head + "]}";
}

// A suggestion with every kind of member the reader knows.
const char* const kOmniSuggestion = R"({"feature_name": "Cafe Blue #", "language": "en",
  "internal_id": "poi.#", "result_type": ["poi"], "dovu": "cafe",
  "description": "Cafe Blue #, # main st. 5th ave, Springfield", "matching_name": "Cafe Blue",
  "coordinates": [13.4#, 52.5#], "distance": 120.5, "eta": 3, "category": ["cafe", "coffee", "bakery"],
  "context": [{"layer": "street", "name": "main st. 5th ave"}, {"layer": "place", "name": "Springfield"},
              {"layer": "postcode", "name": "12345"}, {"layer": "region", "name": "Some Region"},
              {"layer": "country", "name": "Freedonia"}],
  "action": {"endpoint": "retrieve", "path": "poi.#", "method": "POST",
             "query": {"limit": "5", "types": "poi"}, "body": {"id": "poi.#", "hops": [1, 2]},
             "multi_retrievable": true},
  "external_ids": {"federated": "f.#", "other": "o.#"},
  "metadata": {"phone": "+1 555 0100", "website": "https://cafe.example/#",
    "review_count": 42, "average_rating": 4.5, "detailed_description": "Coffee and cake all day long",
    "primary_photo": [{"url": "https://img.example/1.jpg", "width": 640, "height": 480},
                      {"url": "https://img.example/2.jpg", "width": 320, "height": 240}],
    "open_hours": {"open_type": "Scheduled", "open_periods": [
      {"open": {"day": 0, "time": {"hour": 9, "minute": 0}}, "close": {"day": 0, "time": {"hour": 17, "minute": 30}}},
      {"open": {"day": 1, "time": {"hour": 9, "minute": 0}}, "close": {"day": 1, "time": {"hour": 17, "minute": 30}}},
      {"open": {"day": 2, "time": {"hour": 9, "minute": 0}}, "close": {"day": 2, "time": {"hour": 17, "minute": 30}}}]},
    "cps": {"a": [1, [2, 3]], "b": "x"}, "parking": {"capacity": 20, "reserved_for_disabilities": 2},
    "wheelchair": true, "wifi": "free"},
  "routable_points": [{"name": "entrance", "coordinates": [13.41, 52.51]}]})";

// A name in the default language and four translations, two of them equal to it.
const char* const kTexts =
    R"("text": "@", "text_de": "@", "text_fr": "@e", "text_it": "@o", "text_es": "@a")";

std::string geocodingFeature() {
  const char* const feature = R"({"id": "address.#", "type": "Feature", "place_type": ["address"],
  $NAME, "address": "#", "place_name": "Hauptstrasse #, 10115 Berlin, Germany",
  "center": [13.38#, 52.53#], "relevance": 0.9,
  "properties": {"accuracy": "rooftop", "category": "cafe, coffee shop", "dovu": "cafe"},
  "routable_points": {"points": [{"name": "default", "coordinates": [13.381, 52.531]}]},
  "context": [{"id": "postcode.#", $POSTCODE}, {"id": "place.#", $PLACE},
              {"id": "region.#", "short_code": "DE-BE", $PLACE},
              {"id": "country.#", "short_code": "de", $COUNTRY}]})";
  // Each slot is replaced by the whole kTexts block filled with its name, so every name member
  // carries five language variants. $PLACE occurs twice, and each pass searches again from the
  // start; this ends because no filled text holds a slot. The '#' in "Hauptstrasse #" is left for
  // answer() to number.
  std::string text = feature;
  for (const auto& [slot, name] : {std::pair<std::string, std::string>{"$NAME", "Hauptstrasse #"},
                                   {"$POSTCODE", "10115"},
                                   {"$PLACE", "Berlin"},
                                   {"$COUNTRY", "Germany"}}) {
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot)) {
      text.replace(at, slot.size(), fill(kTexts, '@', name));
    }
  }
  return text;
}

std::string omniAnswer() {
  // Ten suggestions, the count parseAnswer then checks.
  return answer(R"({"response_uuid": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "suggestions": [)",
                kOmniSuggestion, 10);
}

std::string geocodingAnswer() {
  // Fifty features, each a single address.
  return answer(R"({"type": "FeatureCollection", "query": ["hauptstrasse"], "features": [)",
                geocodingFeature(), 50);
}

template <typename Parse>
void parseAnswer(benchmark::State& state, const std::string& text, Parse parse, size_t expected) {
  // Moving the parsed results and UUID into a ResultsSet is timed too, so the figure covers
  // reading plus handing over. An answer that fails to parse or gives a count other than
  // `expected` ends the run at once. Bytes processed turns the time into a throughput comparable
  // with domParse.
  for (auto _ : state) {
    ParsedResults parsed;
    if (!parse(text, parsed) || parsed.results.size() != expected) {
      state.SkipWithError("answer not read");
      return;
    }
    ResultsSet set{std::move(parsed.results), std::move(parsed.responseUUID)};
    benchmark::DoNotOptimize(set);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void domParse(benchmark::State& state, const std::string& text) {
  // Only the parse is timed, and its errors are not checked; bytes are reported as in parseAnswer
  // so that the two rates line up.
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseOmniSuggest(benchmark::State& state) {
  // Static, so the answer text is built once per process and shared by repeated runs of this
  // benchmark.
  static const std::string text = omniAnswer();
  parseAnswer(state, text, lumora::search::parser::OmniParser::parseSuggest, 10);
}

void BM_RapidjsonOmniSuggest(benchmark::State& state) {
  static const std::string text = omniAnswer();
  domParse(state, text);
}

void BM_ParseGeocoding(benchmark::State& state) {
  static const std::string text = geocodingAnswer();
  parseAnswer(state, text, lumora::search::parser::GeocodingV5Parser::parseResponse, 50);
}

void BM_RapidjsonGeocoding(benchmark::State& state) {
  static const std::string text = geocodingAnswer();
  domParse(state, text);
}

BENCHMARK(BM_ParseOmniSuggest);
BENCHMARK(BM_RapidjsonOmniSuggest);
BENCHMARK(BM_ParseGeocoding);
BENCHMARK(BM_RapidjsonGeocoding);

}  // namespace
