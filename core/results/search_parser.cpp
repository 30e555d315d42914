#include "lumora/core/results/search_parser.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "lumora/core/results/from_string.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace lumora::search::parser {
namespace {

// Builds the document while refusing nesting beyond the limit.
class DepthLimitedHandler {
 public:
  explicit DepthLimitedHandler(JsonDocument& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(int64_t i) { return document_.Int64(i); }
  bool Uint64(uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
    return document_.RawNumber(s, n, copy);
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) {
    return document_.String(s, n, copy);
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document_.Key(s, n, copy); }
  bool StartObject() { return enter() && document_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return document_.EndObject(n);
  }
  bool StartArray() { return enter() && document_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return document_.EndArray(n);
  }

 private:
  bool enter() { return ++depth_ <= SearchParser::kMaxDepth; }

  JsonDocument& document_;
  unsigned depth_ = 0;
};

const std::array<std::pair<std::string_view, ResultType>, 14> kTypes = {{
    {"country", ResultType::Country},
    {"region", ResultType::Region},
    {"place", ResultType::Place},
    {"district", ResultType::District},
    {"locality", ResultType::Locality},
    {"neighborhood", ResultType::Neighborhood},
    {"street", ResultType::Street},
    {"address", ResultType::Address},
    {"postcode", ResultType::Postcode},
    {"block", ResultType::Block},
    {"poi", ResultType::Poi},
    {"category", ResultType::Category},
    {"brand", ResultType::Brand},
    {"query", ResultType::Query},
}};

const std::array<std::pair<std::string_view, ResultAccuracy>, 7> kAccuracies = {{
    {"point", ResultAccuracy::Point},
    {"rooftop", ResultAccuracy::Rooftop},
    {"parcel", ResultAccuracy::Parcel},
    {"interpolated", ResultAccuracy::Interpolated},
    {"intersection", ResultAccuracy::Intersection},
    {"approximate", ResultAccuracy::Approximate},
    {"street", ResultAccuracy::Street},
}};

// The UTF-16 unit of the four hex digits at `at`, if they are four.
std::optional<unsigned> hexUnit(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      unit |= static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool isHighSurrogate(std::optional<unsigned> unit) {
  return unit && *unit >= 0xD800 && *unit <= 0xDBFF;
}
bool isLowSurrogate(std::optional<unsigned> unit) {
  return unit && *unit >= 0xDC00 && *unit <= 0xDFFF;
}

// Rewrites every escape of a lone surrogate to \uFFFD, in place: the reader
// rejects a whole answer over a lone high one and writes a lone low one as
// bytes that are not UTF-8. Escapes outside strings make no valid JSON
// either way, so the text is walked escape by escape without tracking strings.
void replaceLoneSurrogateEscapes(std::string& text) {
  size_t at = text.find('\\');
  while (at != std::string::npos && at + 1 < text.size()) {
    size_t next = at + 2;  // past a two-character escape
    if (text[at + 1] == 'u') {
      const auto unit = hexUnit(text, at + 2);
      if (unit) next = at + 6;
      const bool paired = isHighSurrogate(unit) && text.compare(next, 2, "\\u") == 0 &&
                          isLowSurrogate(hexUnit(text, next + 2));
      if (paired) {
        next += 6;
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        text.replace(at + 2, 4, "FFFD");
      }
    }
    at = text.find('\\', next);
  }
}

// Builds `document` from `stream` within the nesting limit; true when the text
// is well-formed JSON with an object root. Parsing stops at a NUL byte.
template <unsigned flags, typename Stream>
bool populate(Stream& stream, JsonDocument& document) {
  rapidjson::Reader reader;
  bool parsed = false;
  auto generate = [&](JsonDocument& handler) {
    DepthLimitedHandler limited(handler);
    parsed = !reader.Parse<flags>(stream, limited).IsError();
    return parsed;
  };
  document.Populate(generate);
  return parsed && document.IsObject();
}

bool parseResults(std::string_view text, std::string_view arrayName, ParsedResults& parsed,
                  KeyReader readKey, ResultPatcher patch) {
  // Parsed in place in a copy of the text: the document's strings are views
  // into it rather than copies, so it must outlive the document.
  std::string buffer(text);
  replaceLoneSurrogateEscapes(buffer);
  rapidjson::InsituStringStream stream(buffer.data());
  JsonDocument document;
  if (!populate<rapidjson::kParseInsituFlag>(stream, document)) return false;
  if (const JsonValue* uuid = findMember(document, "response_uuid")) {
    parsed.responseUUID = SearchParser::getString(*uuid);
  }
  const JsonValue* array = findMember(document, arrayName);
  if (array == nullptr || !array->IsArray()) return false;
  parsed.results.reserve(parsed.results.size() + SearchParser::reservation(*array));
  for (const JsonValue& element : array->GetArray()) {
    if (!element.IsObject()) continue;
    // Built in its place in the list, and taken out again when rejected.
    FinalResult& result = parsed.results.emplace_back();
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      readKey(result, keyOf(member), member->value);
    }
    if (!patch(result)) parsed.results.pop_back();
  }
  return true;
}

}  // namespace

const JsonValue* findMember(const JsonValue& object, std::string_view name) {
  const auto members = membersOf(object);
  for (auto member = members.begin(); member != members.end(); ++member) {
    if (keyOf(member) == name) return &member->value;
  }
  return nullptr;
}

bool SearchParser::parseDocument(std::string_view text, JsonDocument& document) {
  try {
    std::string buffer(text);
    replaceLoneSurrogateEscapes(buffer);
    rapidjson::MemoryStream stream(buffer.data(), buffer.size());
    return populate<rapidjson::kParseDefaultFlags>(stream, document);
  } catch (...) {
    return false;
  }
}

bool SearchParser::parseObjectsArray(std::string_view text, std::string_view arrayName,
                                     ParsedResults& parsed, KeyReader readKey,
                                     ResultPatcher patch) {
  try {
    return parseResults(text, arrayName, parsed, readKey, patch);
  } catch (...) {
    // Only exhaustion of memory can get here; the answer is treated as unreadable.
    return false;
  }
}

std::string SearchParser::getString(const JsonValue& value) {
  return strings::validUtf8(rawString(value));
}

std::string SearchParser::getStringFromJSON(const JsonValue& object, std::string_view name) {
  const JsonValue* member = findMember(object, name);
  return member ? getString(*member) : std::string();
}

ResultType SearchParser::parseType(const JsonValue& value) {
  const std::string_view text = rawString(value);
  for (const auto& [word, type] : kTypes) {
    if (text == word) return type;
  }
  return ResultType::Unknown;
}

std::vector<ResultType> SearchParser::parseTypesArray(const JsonValue& value) {
  if (value.IsString()) return {parseType(value)};
  std::vector<ResultType> types;
  for (const JsonValue& element : elementsOf(value))
    types.push_back(parseType(element));
  return types;
}

std::optional<Point> SearchParser::parseCoordinates(const JsonValue& value) {
  if (value.IsArray()) {
    if (value.Size() < 2) return std::nullopt;
    // The service always sends numbers; anything else gives no point rather
    // than a made-up one.
    const auto x = readNumber(value[0]);
    const auto y = readNumber(value[1]);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
  }
  if (value.IsString()) {
    const std::string_view text = rawString(value);
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = util::fromString<double>(text.substr(0, comma));
    const auto y = util::fromString<double>(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
  }
  return std::nullopt;
}

std::optional<ResultAccuracy> SearchParser::parseAccuracy(std::string_view text) {
  for (const auto& [word, accuracy] : kAccuracies) {
    if (text == word) return accuracy;
  }
  return std::nullopt;
}

void SearchParser::parseRoutablePoints(FinalResult& result, const JsonValue& value) {
  for (const JsonValue& element : elementsOf(value)) {
    if (!element.IsObject()) continue;
    RoutablePoint point;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string_view key = keyOf(member);
      if (key == "coordinates") {
        point.point = parseCoordinates(member->value).value_or(Point{});
      } else if (key == "name") {
        point.name = getString(member->value);
      }
    }
    result.routablePoints.push_back(std::move(point));
  }
}

}  // namespace lumora::search::parser
