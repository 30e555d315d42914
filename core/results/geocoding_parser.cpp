/*
 * Reads Geocoding feature collections: each feature's members go one by one to parseReponseKey,
 * and the finished result goes through ResponseFinalizer. Names arrive as "text" and
 * "text_<lang>". getLanguage turns each suffix into a position in result.languages, and setElement
 * stores the translation at that position. That list is shared by names and context entries, so a
 * language first met in a context entry keeps the same index for names. Context entries become
 * address context keyed by their id. Short codes of country and region entries land in metadata.
 */
#include "lumora/core/results/geocoding_parser.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumora/core/results/response_finalizer.hpp"
#include "lumora/text/affixes.hpp"
#include "lumora/text/house_number.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace lumora::search::parser {
namespace {

constexpr std::string_view kTextPrefix = "text";

// A coordinate rounded to single precision; nothing when it is not a number
// or lies outside the single-precision range.
std::optional<double> readSingle(const JsonValue& value) {
  // Example: 1e39 exceeds the float maximum and gives nothing. 12.3456789 comes back as the
  // nearest float, widened again.
  const auto number = readNumber(value);
  if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<double>(static_cast<float>(*number));
}

void parseCenter(FinalResult& result, const JsonValue& value) {
  // An array of fewer than two elements is ignored. The center is set only when both coordinates
  // read.
  if (!value.IsArray() || value.Size() < 2) return;
  const auto x = readSingle(value[0]);
  const auto y = readSingle(value[1]);
  if (x && y) result.center = Point{*x, *y};
}

// The comma-separated categories of `text`, each repaired to UTF-8 on its
// own: commas and spaces are never part of a bad sequence, so this equals
// splitting the repaired text.
void appendCategories(FinalResult& result, std::string_view text) {
  if (text.empty()) return;
  // The piece count only sizes the reservation. Example: "cafe, bar" counts one comma and reserves
  // two.
  const auto pieces = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  result.categories.reserve(result.categories.size() + pieces);
  size_t start = 0;
  // `<=` lets a final piece after the last comma be read. A trailing comma yields an empty piece,
  // which is dropped.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    // Only leading spaces go: "cafe, bar " gives "cafe" and "bar ".
    piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
    if (!piece.empty()) result.categories.push_back(strings::validUtf8(piece));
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
    // Passing names.size() as the likely position makes languages that arrive in order match on
    // the first try.
    const uint32_t position = result.getLanguage(name, kTextPrefix, result.names.size());
    setElement(result.names, position, rawString(value));
  } else if (name == "center") {
    parseCenter(result, value);
  } else if (name == "address") {
    // "properties" overwrites the house number and adds a street whatever the member order. This
    // guard keeps a later "address" from overwriting them.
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
    // The street goes to the next street position, the first one when no street was set before.
    result.address.streets.emplace_back(street);
  }
  const JsonValue* category = findMember(value, "category");
  // A missing category reads as empty text and adds nothing.
  appendCategories(result, category ? rawString(*category) : "");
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
    // Built in its place in the list, and taken out again without an id.
    auto& entry = context.emplace_back();
    // The reservation is the language count known so far. Later languages grow the list as needed.
    entry.names.reserve(result.languages.size());  // an entry has a name per language
    std::string_view shortCode;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string_view key = keyOf(member);
      if (key == "id") {
        entry.layer = SearchParser::getString(member->value);
      } else if (key.starts_with(kTextPrefix)) {
        // Each entry fills its own names, so its size is the likely next position.
        const uint32_t position = result.getLanguage(key, kTextPrefix, entry.names.size());
        setElement(entry.names, position, rawString(member->value));
      } else if (key == "short_code") {
        shortCode = rawString(member->value);
      }
    }
    const std::string& id = entry.layer;
    if (id.empty()) {
      // Removing the last element invalidates `entry`, which is not used again in this pass.
      context.pop_back();
      continue;
    }
    if (!shortCode.empty()) {
      // Metadata is created once an entry with an id carries a short code, even when the id is
      // neither a country nor a region.
      auto& data = (result.metadata ? *result.metadata : result.metadata.emplace()).data;
      if (strings::startsWith(id, "country")) {
        data["iso_3166_1"] = strings::validUtf8(shortCode);
      } else if (strings::startsWith(id, "region")) {
        data["iso_3166_2"] = strings::validUtf8(shortCode);
      }
    }
  }
}

void GeocodingV5Parser::setElement(std::vector<std::string>& list, size_t position,
                                   std::string_view raw) {
  // A list's first reservation covers at least kLanguagesAhead entries, or the target position if
  // that is larger.
  if (list.capacity() == 0) list.reserve(std::max(position + 1, FinalResult::kLanguagesAhead));
  const bool appended = position == list.size();
  // A gap is padded with empty strings. Example: size 1 and position 3 resizes to 4, so the entry
  // is written in place rather than appended.
  if (position > list.size()) list.resize(position + 1);
  // The first entry is valid UTF-8: a text equal to it as it stands needs no
  // repair, which spares the copy of most translations.
  const bool asFirst = !list.empty() && raw == list.front();
  std::string text = asFirst ? std::string() : strings::validUtf8(raw);
  // Position 0 compares with itself: an equal text leaves the first entry unchanged, and a
  // different one replaces it.
  const bool same = asFirst || (!list.empty() && text == list.front());
  if (appended) {
    // Example: names ["Paris"] and position 1 with "Paris" push an empty string, so getName(1)
    // falls back to "Paris".
    list.push_back(same ? std::string() : std::move(text));
  } else if (!same) {
    list[position] = std::move(text);
  }
}

bool GeocodingV5Parser::patchResult(FinalResult& result) {
  return ResponseFinalizer::apply(ApiType::Geocoding, result);
}

}  // namespace lumora::search::parser
