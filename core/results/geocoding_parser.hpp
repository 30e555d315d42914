// Reader of the Geocoding family's feature collections, the one family whose
// names and context names come in several languages ("text", "text_<lang>").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lumora/core/results/search_parser.hpp"

namespace lumora::search::parser {

struct GeocodingV5Parser {
  static bool parseResponse(std::string_view text, ParsedResults& parsed);
  using Response = AnswerKind<parseResponse>;

  static void parseReponseKey(FinalResult& result, std::string_view name, const JsonValue& value);
  static void parseProperties(FinalResult& result, const JsonValue& value);
  static void parseContext(FinalResult& result, const JsonValue& value);

  // Stores a translation (repaired to UTF-8) at a language position; one
  // equal to the first entry is kept empty, so the consumer falls back to
  // the first.
  static void setElement(std::vector<std::string>& list, size_t position, std::string_view raw);

  static bool patchResult(FinalResult& result);
};

}  // namespace lumora::search::parser
