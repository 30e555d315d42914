/*
 * Reads Omni answers into lists of FinalResult. parseSuggest and parseResult pass the text to
 * SearchParser::parseObjectsArray along with a per-key reader and patchResult. Each object in
 * "suggestions" or "features" is read member by member into one result, then run through the Omni
 * chain of ResponseFinalizer, which can drop it. Suggestions carry their fields at the top level,
 * while features nest them under "properties" and "geometry"; the keys both forms share go through
 * parseOmniCommonKey. The text form of parseCategories reads a separate category list from its own
 * document.
 */
#include "lumora/core/results/omni_parser.hpp"

#include "lumora/core/results/response_finalizer.hpp"
#include "lumora/text/house_number.hpp"

namespace lumora::search::parser {
namespace {

// Members that suggestions and feature properties read the same way; false
// when `name` is none of them.
bool parseOmniCommonKey(FinalResult& result, std::string_view name, const JsonValue& value) {
  if (name == "feature_name") {
    // Both names and languages are reset to exactly one entry rather than appended to, so a
    // repeated key replaces the earlier value. ResponseFinalizer::complete later compares their
    // sizes.
    result.names.assign(1, SearchParser::getString(value));
  } else if (name == "language") {
    result.languages.assign(1, SearchParser::getString(value));
  } else if (name == "dovu") {
    result.icon = SearchParser::getString(value);
  } else if (name == "description") {
    result.descrAddress = SearchParser::getString(value);
    // Two copies are kept because patchFullAddress later edits only fullAddress, while
    // patchMissingStreetAndAvenueInNames reads descrAddress as the service sent it.
    result.address.fullAddress = result.descrAddress;
  } else if (name == "address_number") {
    result.address.houseNumber = SearchParser::getString(value);
  } else if (name == "matching_name") {
    result.matchingName = SearchParser::getString(value);
  } else if (name == "context") {
    OmniParser::parseContext(result, value);
  } else if (name == "external_ids") {
    OmniParser::parseExternalIDs(result, value);
  } else if (name == "metadata") {
    OmniParser::parseMetadata(result, value);
  } else if (name == "routable_points") {
    SearchParser::parseRoutablePoints(result, value);
  } else {
    // The caller then tries its own keys; a key known to neither reader is ignored.
    return false;
  }
  return true;
}

}  // namespace

bool OmniParser::parseSuggest(std::string_view text, ParsedResults& parsed) {
  // Kept results are appended after any already in `parsed`. False comes only from unreadable text
  // or a missing "suggestions" array, not from results the patcher rejects.
  return SearchParser::parseObjectsArray(text, "suggestions", parsed, parseSuggestKey, patchResult);
}

bool OmniParser::parseResult(std::string_view text, ParsedResults& parsed) {
  return SearchParser::parseObjectsArray(text, "features", parsed, parseResultKey, patchResult);
}

bool OmniParser::parseCategories(std::string_view text, std::vector<Category>& categories) {
  try {
    JsonDocument document;
    if (!SearchParser::parseDocument(text, document)) return false;
    const JsonValue* items = findMember(document, "listItems");
    if (items == nullptr || !items->IsArray()) return false;
    // The reservation adds to the current size because entries are appended, not replacing what
    // the caller passed in.
    categories.reserve(categories.size() + SearchParser::reservation(*items));
    for (const JsonValue& item : items->GetArray()) {
      if (!item.IsObject()) continue;
      Category category;
      for (auto member = item.MemberBegin(); member != item.MemberEnd(); ++member) {
        const std::string_view key = keyOf(member);
        if (key == "canonical_id") {
          category.id = SearchParser::getString(member->value);
        } else if (key == "name") {
          category.name = SearchParser::getString(member->value);
        } else if (key == "icon") {
          category.icon = SearchParser::getString(member->value);
        }
      }
      // An entry whose "canonical_id" is missing or empty is dropped; when a key repeats inside
      // one entry, the last value wins.
      if (!category.id.empty()) categories.push_back(std::move(category));
    }
    return true;
  } catch (...) {
    // Only exhaustion of memory can get here; the answer is treated as unreadable.
    return false;
  }
}

void OmniParser::parseSuggestKey(FinalResult& result, std::string_view name,
                                 const JsonValue& value) {
  if (parseOmniCommonKey(result, name, value)) return;
  if (name == "internal_id") {
    // In a suggestion "internal_id" fills `id`, whereas in feature properties it fills
    // `internalId` and "id" fills `id`.
    result.id = SearchParser::getString(value);
  } else if (name == "result_type") {
    result.types = SearchParser::parseTypesArray(value);
  } else if (name == "coordinates") {
    result.center = SearchParser::parseCoordinates(value);
  } else if (name == "distance") {
    readNumberInto(result.distance, value);
  } else if (name == "eta") {
    readNumberInto(result.eta, value);
  } else if (name == "category") {
    parseCategories(result, value);
  } else if (name == "action") {
    parseAction(result, value);
  }
}

void OmniParser::parseResultKey(FinalResult& result, std::string_view name,
                                const JsonValue& value) {
  // Only these two feature members are read, so a top-level "id" on a feature is ignored.
  if (name == "properties") {
    parseProperties(result, value);
  } else if (name == "geometry") {
    parseGeometry(result, value);
  }
}

void OmniParser::parseProperties(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    const std::string_view name = rawString(member.name);
    if (parseOmniCommonKey(result, name, member.value)) continue;
    if (name == "id") {
      result.id = SearchParser::getString(member.value);
    } else if (name == "internal_id") {
      result.internalId = SearchParser::getString(member.value);
    } else if (name == "place_type") {
      result.types = SearchParser::parseTypesArray(member.value);
    } else if (name == "accuracy") {
      // A word not in the accuracy table stores no accuracy and clears one read earlier.
      result.accuracy = SearchParser::parseAccuracy(rawString(member.value));
    } else if (name == "poi_category") {
      parseCategories(result, member.value);
    }
  }
}

void OmniParser::parseGeometry(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    if (rawString(member.name) == "coordinates") {
      // An array with fewer than two numbers, or text without a comma, leaves the result without a
      // centre.
      result.center = SearchParser::parseCoordinates(member.value);
    }
  }
}

void OmniParser::parseAction(FinalResult& result, const JsonValue& value) {
  // emplace replaces any earlier action, so a repeated "action" key starts afresh rather than
  // merging.
  SuggestAction& action = result.action.emplace();
  for (const auto& member : membersOf(value)) {
    const std::string_view name = rawString(member.name);
    if (name == "endpoint") {
      action.endpoint = SearchParser::getString(member.value);
    } else if (name == "path") {
      action.path = SearchParser::getString(member.value);
    } else if (name == "query") {
      action.query = parseQuery(member.value);
    } else if (name == "body") {
      action.body = parseBody(member.value);
    } else if (name == "multi_retrievable") {
      // Only a JSON true counts; the string "true" gives false.
      action.multiRetrievable = member.value.IsTrue();
    }
  }
}

std::string OmniParser::parseQuery(const JsonValue& value) {
  std::string query;
  size_t length = 0;
  for (const auto& member : membersOf(value))
    length += 2 + rawString(member.name).size() + rawString(member.value).size();
  query.reserve(length);
  for (const auto& member : membersOf(value)) {
    // Every pair starts with '&', so {"q":"cafe","n":"5"} becomes "&q=cafe&n=5".
    query += '&';
    query += SearchParser::getString(member.name);
    query += '=';
    query += SearchParser::getString(member.value);
  }
  return query;
}

std::vector<uint8_t> OmniParser::parseBody(const JsonValue& value) {
  // The body is the value's compact JSON text as bytes, without a terminating NUL.
  const std::string text = json2string(value);
  return {text.begin(), text.end()};
}

void OmniParser::parseContext(FinalResult& result, const JsonValue& value) {
  if (value.IsArray()) {
    auto& context = result.address.context;
    context.reserve(context.size() + SearchParser::reservation(value));
  }
  for (const JsonValue& element : elementsOf(value)) {
    if (!element.IsObject()) continue;
    std::string name = SearchParser::getStringFromJSON(element, "name");
    std::string layer = SearchParser::getStringFromJSON(element, "layer");
    // Elements missing either field are skipped silently.
    if (name.empty() || layer.empty()) continue;
    if (layer == "road" || layer == "street") {
      // patchStreetNames later pads, trims or replaces this list, so these streets may not
      // survive.
      result.address.streets.push_back(std::move(name));
    } else if (layer == "address") {
      // The name is valid UTF-8 (getString repairs it), so the split cannot throw.
      if (result.address.houseNumber.empty()) {
        result.address.houseNumber = std::string(strings::splitHNandStreet(name).first);
      }
      // Likewise a "description" read later replaces these, while one read earlier keeps them.
      if (result.descrAddress.empty()) {
        result.descrAddress = name;
        result.address.fullAddress = std::move(name);
      }
    } else if (layer == "house_number") {
      // This layer overwrites unconditionally, even a number from "address_number".
      result.address.houseNumber = std::move(name);
    } else {
      // Other layers become context entries with one name each; complete() requires that count to
      // equal the number of languages.
      auto& entry = result.address.context.emplace_back();
      entry.layer = std::move(layer);
      entry.names.push_back(std::move(name));
    }
  }
}

void OmniParser::parseExternalIDs(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    // The map is created on the first member, so an empty object leaves externalIDs unset rather
    // than empty. A repeated id key keeps its last value.
    auto& ids = result.externalIDs ? *result.externalIDs : result.externalIDs.emplace();
    ids[SearchParser::getString(member.name)] = SearchParser::getString(member.value);
  }
}

void OmniParser::parseCategories(FinalResult& result, const JsonValue& value) {
  // A value that is not an array leaves earlier categories in place; an array replaces them
  // entirely.
  if (!value.IsArray()) return;
  result.categories.clear();
  result.categories.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    result.categories.push_back(SearchParser::getString(element));
  }
}

bool OmniParser::patchResult(FinalResult& result) {
  // False makes the shared reader pop the result it just built.
  return ResponseFinalizer::apply(ApiType::Omni, result);
}

}  // namespace lumora::search::parser
