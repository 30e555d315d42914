// core/results: parsed results, the answer readers of each API family, the finalizer and the
// response builder.
//
// The walk over the result array of a service answer and the field readers
// that all four API families share. Reading is lenient: a member of an
// unexpected kind never fails an answer; only malformed JSON, a root that is
// not an object or a missing result array does. Nothing here throws.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "lumora/core/results/final_result.hpp"
#include "lumora/core/results/results_set.hpp"
#include "lumora/model/enums.hpp"
#include "lumora/model/geometry.hpp"

namespace lumora::search::parser {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;

// Reads one member of a result object.
using KeyReader = void (*)(FinalResult& result, std::string_view name, const JsonValue& value);
// Finishes a result; false drops it.
using ResultPatcher = bool (*)(FinalResult& result);

struct SearchParser {
  // Answers nested deeper than this are unreadable, so that no reader can
  // exhaust the stack.
  static constexpr unsigned kMaxDepth = 256;

  // Room to make ahead for the entries of an array. A parsed entry takes far
  // more room than its element's bytes, so this is bounded: a huge array of
  // tiny elements cannot claim gigabytes before any entry is kept.
  static size_t reservation(const JsonValue& array) { return std::min<size_t>(array.Size(), 256); }

  // False unless `text` (read up to its first NUL) is strict JSON with an
  // object root.
  static bool parseDocument(std::string_view text, JsonDocument& document);

  // Fills `parsed` from the objects of the array `arrayName`: one result per
  // object, each member given to `readKey` in document order, kept when
  // `patch` accepts it.
  static bool parseObjectsArray(std::string_view text, std::string_view arrayName,
                                ParsedResults& parsed, KeyReader readKey, ResultPatcher patch);

  // Text of a string value (bad UTF-8 replaced); empty for other kinds.
  static std::string getString(const JsonValue& value);
  // Text of the first member named `name`; empty when absent or not a string.
  static std::string getStringFromJSON(const JsonValue& object, std::string_view name);

  static ResultType parseType(const JsonValue& value);
  static std::vector<ResultType> parseTypesArray(const JsonValue& value);
  static std::optional<Point> parseCoordinates(const JsonValue& value);
  static std::optional<ResultAccuracy> parseAccuracy(std::string_view text);
  static void parseRoutablePoints(FinalResult& result, const JsonValue& value);
};

// An answer kind: the tag that picks a family's reader of one kind of answer.
template <bool (*Parse)(std::string_view, ParsedResults&)>
struct AnswerKind {
  static bool parse(std::string_view text, ParsedResults& parsed) { return Parse(text, parsed); }
};

// The bytes of a string value as the document holds them; for comparisons.
inline std::string_view rawString(const JsonValue& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

inline std::string_view keyOf(const JsonValue::ConstMemberIterator& member) {
  return rawString(member->name);
}

// The first member named `name`, or null when absent or `object` is none.
const JsonValue* findMember(const JsonValue& object, std::string_view name);

// Number-reading rule: any number as a double, otherwise nothing.
inline std::optional<double> readNumber(const JsonValue& value) {
  if (!value.IsNumber()) return std::nullopt;
  return value.GetDouble();
}

// The number-reading rule on a field: unchanged unless the value is a number.
inline void readNumberInto(std::optional<double>& target, const JsonValue& value) {
  if (value.IsNumber()) target = value.GetDouble();
}

// The follow-up request of a suggestion that names only its id.
inline SuggestAction retrieveAction(std::string path) {
  SuggestAction action;
  action.endpoint = "retrieve";
  action.path = std::move(path);
  return action;
}

// Object rule: the members of an object, none for any other kind.
inline auto membersOf(const JsonValue& value) {
  struct Range {
    JsonValue::ConstMemberIterator first, last;
    auto begin() const { return first; }
    auto end() const { return last; }
  };
  if (!value.IsObject()) return Range{};
  return Range{value.MemberBegin(), value.MemberEnd()};
}

// Array rule: the elements of an array, none for any other kind.
inline auto elementsOf(const JsonValue& value) {
  struct Range {
    const JsonValue *first = nullptr, *last = nullptr;
    auto begin() const { return first; }
    auto end() const { return last; }
  };
  if (!value.IsArray()) return Range{};
  return Range{value.Begin(), value.End()};
}

}  // namespace lumora::search::parser
