// Reader of the Autofill family's answers: address suggestions and retrieved
// features, whose address parts arrive as flat members.
#pragma once

#include <string_view>

#include "lumora/core/results/search_parser.hpp"

namespace lumora::search::parser {

struct AutofillParser {
  static bool parseSuggest(std::string_view text, ParsedResults& parsed);
  static bool parseResult(std::string_view text, ParsedResults& parsed);
  using Response = AnswerKind<parseSuggest>;
  using Result = AnswerKind<parseResult>;

  // One member of a suggestion, or of a feature's "properties".
  static void parseSuggestProperties(FinalResult& result, std::string_view name,
                                     const JsonValue& value);
  static void parseResultKey(FinalResult& result, std::string_view name, const JsonValue& value);
  static void parseAction(FinalResult& result, const JsonValue& value);

  static bool patchResult(FinalResult& result);
};

}  // namespace lumora::search::parser
