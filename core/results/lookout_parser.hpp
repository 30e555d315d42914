// Reader of the Lookout family's answers: suggestion lists and retrieved
// features, identified by "lumora_id".
#pragma once

#include <string_view>

#include "lumora/core/results/search_parser.hpp"

namespace lumora::search::parser {

// Static functions only. Response reads suggestion lists and Result reads retrieved features.
struct LookoutParser {
  static bool parseSuggest(std::string_view text, ParsedResults& parsed);
  static bool parseResult(std::string_view text, ParsedResults& parsed);
  using Response = AnswerKind<parseSuggest>;
  using Result = AnswerKind<parseResult>;

  // One member of a suggestion; common members first.
  static void parseSuggestKey(FinalResult& result, std::string_view name, const JsonValue& value);
  // One member of a feature: "properties" or "geometry".
  static void parseResultKey(FinalResult& result, std::string_view name, const JsonValue& value);
  static void parseProperties(FinalResult& result, const JsonValue& value);
  // Object keyed by layer name, each layer an object.
  static void parseContext(FinalResult& result, const JsonValue& value);
  // Array of objects with name, longitude and latitude.
  static void parseRoutablePoints(FinalResult& result, const JsonValue& value);

  static bool patchResult(FinalResult& result);
};

}  // namespace lumora::search::parser
