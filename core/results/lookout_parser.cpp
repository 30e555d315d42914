/*
 * Reads Lookout answers: "suggestions" go member by member to parseSuggestKey, and "features" go
 * to parseResultKey, which splits them into "properties" and "geometry". Members read alike in
 * both kinds are handled first by parseLookoutCommonKey. Its true result stops the caller, so each
 * key function handles only what remains. The context object is keyed by layer name: "address"
 * gives the house number, "street" a street, and any other layer a one-name context entry. Each
 * result ends in ResponseFinalizer with ApiType::Lookout.
 */
#include "lumora/core/results/lookout_parser.hpp"

#include "lumora/core/results/omni_parser.hpp"
#include "lumora/core/results/response_finalizer.hpp"

namespace lumora::search::parser {
namespace {

// A coordinate member of an object; absent (or, as the service never sends
// it, not a number) reads as 0.
double readCoordinate(const JsonValue& object, std::string_view name) {
  // A missing member, or one that is not a number, reads as 0.
  const JsonValue* member = findMember(object, name);
  return member ? readNumber(*member).value_or(0.0) : 0.0;
}

// Members that suggestions and feature properties read the same way; false
// when `name` is none of them.
bool parseLookoutCommonKey(FinalResult& result, std::string_view name, const JsonValue& value) {
  if (name == "language") {
    // One language only, so single names at position 0 belong to it.
    result.languages.assign(1, SearchParser::getString(value));
  } else if (name == "feature_type") {
    result.types = SearchParser::parseTypesArray(value);
  } else if (name == "dovu") {
    result.icon = SearchParser::getString(value);
  } else if (name == "full_address") {
    result.address.fullAddress = SearchParser::getString(value);
  } else if (name == "place_formatted") {
    result.descrAddress = SearchParser::getString(value);
  } else if (name == "context") {
    LookoutParser::parseContext(result, value);
  } else if (name == "poi_category") {
    OmniParser::parseCategories(result, value);
  } else if (name == "external_ids") {
    OmniParser::parseExternalIDs(result, value);
  } else if (name == "metadata") {
    OmniParser::parseMetadata(result, value);
  } else {
    // False lets the caller try its own member names.
    return false;
  }
  return true;
}

}  // namespace

bool LookoutParser::parseSuggest(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "suggestions", parsed, parseSuggestKey, patchResult);
}

bool LookoutParser::parseResult(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "features", parsed, parseResultKey, patchResult);
}

void LookoutParser::parseSuggestKey(FinalResult& result, std::string_view name,
                                    const JsonValue& value) {
  if (parseLookoutCommonKey(result, name, value)) return;
  if (name == "lumora_id") {
    result.id = SearchParser::getString(value);
    // In a suggestion the id also gives the follow-up action. A retrieved feature sets only the
    // id.
    result.action = retrieveAction(result.id);
  } else if (name == "name") {
    result.names.assign(1, SearchParser::getString(value));
  } else if (name == "coordinates") {
    if (value.IsObject()) {
      // Longitude is x and latitude y. A missing part becomes 0 rather than dropping the center.
      result.center = Point{readCoordinate(value, "longitude"), readCoordinate(value, "latitude")};
    }
  } else if (name == "distance") {
    readNumberInto(result.distance, value);
  } else if (name == "eta") {
    readNumberInto(result.eta, value);
  } else if (name == "routable_points") {
    parseRoutablePoints(result, value);
  }
}

void LookoutParser::parseResultKey(FinalResult& result, std::string_view name,
                                   const JsonValue& value) {
  if (name == "properties") {
    parseProperties(result, value);
  } else if (name == "geometry") {
    OmniParser::parseGeometry(result, value);
  }
}

void LookoutParser::parseProperties(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    const std::string_view name = rawString(member.name);
    if (parseLookoutCommonKey(result, name, member.value)) continue;
    if (name == "lumora_id") {
      result.id = SearchParser::getString(member.value);
    } else if (name == "name") {
      result.names.assign(1, SearchParser::getString(member.value));
      // The matching name of a feature is its own name.
      result.matchingName = result.names.front();
    } else if (name == "coordinates" && member.value.IsObject()) {
      if (const JsonValue* points = findMember(member.value, "routable_points")) {
        parseRoutablePoints(result, *points);
      }
      const JsonValue* accuracy = findMember(member.value, "accuracy");
      // A missing accuracy is parsed from empty text.
      result.accuracy = SearchParser::parseAccuracy(accuracy ? rawString(*accuracy) : "");
    }
  }
}

void LookoutParser::parseContext(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    // Layers that are not objects are skipped.
    if (!member.value.IsObject()) continue;
    const std::string_view layer = rawString(member.name);
    if (layer == "address") {
      // A missing "address_number" overwrites the house number with empty text.
      result.address.houseNumber = SearchParser::getStringFromJSON(member.value, "address_number");
      continue;
    }
    std::string name = SearchParser::getStringFromJSON(member.value, "name");
    // Layers without a name add nothing.
    if (name.empty()) continue;
    if (layer == "street") {
      result.address.streets.push_back(std::move(name));
    } else {
      // The layer name is compared raw but stored through getString.
      result.address.context.push_back({SearchParser::getString(member.name), {std::move(name)}});
    }
  }
}

void LookoutParser::parseRoutablePoints(FinalResult& result, const JsonValue& value) {
  for (const JsonValue& element : elementsOf(value)) {
    // Non-object elements are skipped.
    if (!element.IsObject()) continue;
    RoutablePoint point;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string_view name = keyOf(member);
      if (name == "name") {
        point.name = SearchParser::getString(member->value);
      } else if (name == "longitude") {
        // A missing or non-numeric coordinate keeps the default value of the point.
        point.point.x = readNumber(member->value).value_or(point.point.x);
      } else if (name == "latitude") {
        point.point.y = readNumber(member->value).value_or(point.point.y);
      }
    }
    // Each object element adds a point, even without a name or coordinates.
    result.routablePoints.push_back(std::move(point));
  }
}

bool LookoutParser::patchResult(FinalResult& result) {
  return ResponseFinalizer::apply(ApiType::Lookout, result);
}

}  // namespace lumora::search::parser
