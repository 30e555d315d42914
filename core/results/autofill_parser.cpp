/*
 * Reads Autofill answers by handing the "suggestions" or "features" array to
 * SearchParser::parseObjectsArray, together with a function for each member and the patchResult
 * finalizer. A suggestion's members are flat and go straight to parseSuggestProperties. A feature
 * keeps the same flat members under "properties" and its position under "geometry". House number,
 * street and the layers in kContextLayers fill the address, each context layer becoming an entry
 * named after its member. Every result ends in ResponseFinalizer with ApiType::Autofill.
 */
#include "lumora/core/results/autofill_parser.hpp"

#include <algorithm>
#include <array>

#include "lumora/core/results/omni_parser.hpp"
#include "lumora/core/results/response_finalizer.hpp"

namespace lumora::search::parser {
namespace {

// Flat address members that become context entries under their own name.
constexpr std::array<std::string_view, 5> kContextLayers = {"place", "region", "country",
                                                            "postcode", "locality"};

// Linear search over five names, so a member such as "district" is not a context layer here and is
// ignored.
bool isContextLayer(std::string_view name) {
  return std::find(kContextLayers.begin(), kContextLayers.end(), name) != kContextLayers.end();
}

}  // namespace

bool AutofillParser::parseSuggest(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "suggestions", parsed, parseSuggestProperties,
                                         patchResult);
}

bool AutofillParser::parseResult(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "features", parsed, parseResultKey, patchResult);
}

void AutofillParser::parseSuggestProperties(FinalResult& result, std::string_view name,
                                            const JsonValue& value) {
  if (name == "id") {
    result.id = SearchParser::getString(value);
  } else if (name == "feature_name") {
    // Assigning rather than appending leaves one name, so a repeated "feature_name" keeps only the
    // last one.
    result.names.assign(1, SearchParser::getString(value));
  } else if (name == "language") {
    // Appended, so each "language" member adds a language. The single name above lines up with the
    // first one.
    result.languages.push_back(SearchParser::getString(value));
  } else if (name == "place_type") {
    result.types = SearchParser::parseTypesArray(value);
  } else if (name == "dovu") {
    result.icon = SearchParser::getString(value);
  } else if (name == "address_number") {
    result.address.houseNumber = SearchParser::getString(value);
  } else if (name == "street") {
    result.address.streets.push_back(SearchParser::getString(value));
  } else if (isContextLayer(name)) {
    // The entry gets one name, at the first language position. Its layer name, such as "postcode",
    // later selects the SearchAddress field in getAddress.
    result.address.context.push_back({std::string(name), {SearchParser::getString(value)}});
  } else if (name == "full_address") {
    result.address.fullAddress = SearchParser::getString(value);
  } else if (name == "description") {
    result.descrAddress = SearchParser::getString(value);
  } else if (name == "matching_name") {
    result.matchingName = SearchParser::getString(value);
  } else if (name == "accuracy") {
    // Read raw, without UTF-8 repair, since only the accuracy word is matched.
    result.accuracy = SearchParser::parseAccuracy(rawString(value));
  } else if (name == "action") {
    parseAction(result, value);
  } else if (name == "external_ids") {
    OmniParser::parseExternalIDs(result, value);
  } else if (name == "metadata") {
    OmniParser::parseMetadata(result, value);
  }
}

void AutofillParser::parseResultKey(FinalResult& result, std::string_view name,
                                    const JsonValue& value) {
  if (name == "properties") {
    // Feature properties reuse the suggestion reader, so both kinds of answer map member names to
    // fields the same way.
    for (const auto& member : membersOf(value)) {
      parseSuggestProperties(result, rawString(member.name), member.value);
    }
  } else if (name == "geometry") {
    OmniParser::parseGeometry(result, value);
  }
}

void AutofillParser::parseAction(FinalResult& result, const JsonValue& value) {
  // An action object without "id" leaves the result without an action.
  if (const JsonValue* id = findMember(value, "id")) {
    result.action = retrieveAction(SearchParser::getString(*id));
  }
}

// The finalizer's verdict is returned to parseObjectsArray as this result's outcome.
bool AutofillParser::patchResult(FinalResult& result) {
  return ResponseFinalizer::apply(ApiType::Autofill, result);
}

}  // namespace lumora::search::parser
