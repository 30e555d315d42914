#include "core/results/geocoding_parser.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/results/response_finalizer.hpp"
#include "text/affixes.hpp"
#include "text/house_number.hpp"

namespace lumora::search::parser {
namespace {

constexpr std::string_view kTextPrefix = "text";

// A coordinate rounded to single precision; nothing when it is not a number
// or lies outside the single-precision range.
std::optional<double> readSingle(const JsonValue& value) {
  const auto number = readNumber(value);
  if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<double>(static_cast<float>(*number));
}

void parseCenter(FinalResult& result, const JsonValue& value) {
  if (!value.IsArray() || value.Size() < 2) return;
  const auto x = readSingle(value[0]);
  const auto y = readSingle(value[1]);
  if (x && y) result.center = Point{*x, *y};
}

void appendCategories(FinalResult& result, std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
    if (!piece.empty()) result.categories.emplace_back(piece);
    start = end + 1;
  }
}

}  // namespace

bool GeocodingV5Parser::parseResponse(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "features", parsed, parseReponseKey, patchResult);
}

void GeocodingV5Parser::parseReponseKey(FinalResult& result, std::string_view name,
                                        const JsonValue& value) {
  if (name == "id") {
    result.id = SearchParser::getString(value);
  } else if (name.starts_with(kTextPrefix)) {
    const uint32_t position = result.getLanguage(name, kTextPrefix);
    setElement(result.names, position, SearchParser::getString(value));
  } else if (name == "center") {
    parseCenter(result, value);
  } else if (name == "address") {
    if (result.address.houseNumber.empty() && result.address.streets.empty()) {
      result.address.houseNumber = SearchParser::getString(value);
    }
  } else if (name == "context") {
    parseContext(result, value);
  } else if (name == "place_type") {
    result.types = SearchParser::parseTypesArray(value);
  } else if (name == "place_name") {
    result.address.fullAddress = SearchParser::getString(value);
  } else if (name == "properties") {
    parseProperties(result, value);
  } else if (name == "routable_points") {
    if (const JsonValue* points = value.IsObject() ? findMember(value, "points") : nullptr) {
      SearchParser::parseRoutablePoints(result, *points);
    }
  }
}

void GeocodingV5Parser::parseProperties(FinalResult& result, const JsonValue& value) {
  const std::string address = SearchParser::getStringFromJSON(value, "address");
  if (!address.empty()) {
    // The text is valid UTF-8 (getString repairs it), so the split cannot throw.
    const auto [houseNumber, street] = strings::splitHNandStreet(address);
    result.address.houseNumber = std::string(houseNumber);
    result.address.streets.emplace_back(street);
  }
  appendCategories(result, SearchParser::getStringFromJSON(value, "category"));
  result.icon = SearchParser::getStringFromJSON(value, "dovu");
  const JsonValue* accuracy = findMember(value, "accuracy");
  result.accuracy = SearchParser::parseAccuracy(accuracy ? rawString(*accuracy) : "");
}

void GeocodingV5Parser::parseContext(FinalResult& result, const JsonValue& value) {
  if (!value.IsArray()) return;
  auto& context = result.address.context;
  context.reserve(context.size() + SearchParser::reservation(value));
  for (const JsonValue& element : value.GetArray()) {
    if (!element.IsObject()) continue;
    std::string id;
    std::string shortCode;
    std::vector<std::string> names;
    names.reserve(result.languages.size());  // an entry has a name per language
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string_view key = keyOf(member);
      if (key == "id") {
        id = SearchParser::getString(member->value);
      } else if (key.starts_with(kTextPrefix)) {
        setElement(names, result.getLanguage(key, kTextPrefix),
                   SearchParser::getString(member->value));
      } else if (key == "short_code") {
        shortCode = SearchParser::getString(member->value);
      }
    }
    if (id.empty()) continue;
    if (!shortCode.empty()) {
      auto& data = (result.metadata ? *result.metadata : result.metadata.emplace()).data;
      if (strings::startsWith(id, "country")) {
        data["iso_3166_1"] = shortCode;
      } else if (strings::startsWith(id, "region")) {
        data["iso_3166_2"] = shortCode;
      }
    }
    context.push_back({std::move(id), std::move(names)});
  }
}

void GeocodingV5Parser::setElement(std::vector<std::string>& list, size_t position,
                                   std::string text) {
  if (list.capacity() == 0) list.reserve(std::max(position + 1, FinalResult::kLanguagesAhead));
  if (position == list.size()) {
    if (!list.empty() && text == list.front()) text.clear();
    list.push_back(std::move(text));
    return;
  }
  if (position > list.size()) list.resize(position + 1);
  if (text != list.front()) list[position] = std::move(text);
}

bool GeocodingV5Parser::patchResult(FinalResult& result) {
  return ResponseFinalizer::apply(ApiType::Geocoding, result);
}

}  // namespace lumora::search::parser
