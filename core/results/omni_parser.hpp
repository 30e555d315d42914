// Reader of the Omni family's answers: suggestion lists, retrieved features
// and the category list. Its readers of external ids, categories, geometry and
// metadata serve the Lookout and Autofill readers as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/core/results/search_parser.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search::parser {

struct OmniParser {
  static bool parseSuggest(std::string_view text, ParsedResults& parsed);
  static bool parseResult(std::string_view text, ParsedResults& parsed);
  using Response = AnswerKind<parseSuggest>;
  using Result = AnswerKind<parseResult>;
  // Appends the entries of "listItems" that carry a "canonical_id".
  static bool parseCategories(std::string_view text, std::vector<Category>& categories);

  static void parseSuggestKey(FinalResult& result, std::string_view name, const JsonValue& value);
  static void parseResultKey(FinalResult& result, std::string_view name, const JsonValue& value);
  static void parseProperties(FinalResult& result, const JsonValue& value);
  static void parseGeometry(FinalResult& result, const JsonValue& value);
  static void parseAction(FinalResult& result, const JsonValue& value);
  static std::string parseQuery(const JsonValue& value);
  static std::vector<uint8_t> parseBody(const JsonValue& value);
  static void parseContext(FinalResult& result, const JsonValue& value);
  static void parseExternalIDs(FinalResult& result, const JsonValue& value);
  static void parseCategories(FinalResult& result, const JsonValue& value);

  static void parseMetadata(FinalResult& result, const JsonValue& value);
  static std::vector<ImageInfo> parsePhotos(const JsonValue& value);
  static OpenHours parseOpenHours(const JsonValue& value);
  // Compact JSON text of any value (bad UTF-8 replaced).
  static std::string json2string(const JsonValue& value);

  static bool patchResult(FinalResult& result);
};

}  // namespace lumora::search::parser
