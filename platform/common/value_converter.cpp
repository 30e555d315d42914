/*
 * Converts JSON text to feature values and back, with nlohmann::json as the middle form. Parsing
 * counts nesting in a callback so that the recursion of fromJsonValue never goes past 512 levels
 * of parsed text, then moves texts out of the parsed tree. Serialising picks the copying or the
 * moving toJsonValue by the caller's overload.
 */
#include "lumora/platform/common/value_converter.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace lumora::common {
namespace {

using Json = nlohmann::json;

// Takes the texts out of `json` rather than copying them.
feature::value fromJsonValue(Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return json.get<bool>();
    // The parser reads non-negative integers as unsigned, so 5 becomes a uint64_t and -5 an
    // int64_t.
    case Json::value_t::number_unsigned:
      return json.get<uint64_t>();
    case Json::value_t::number_integer:
      return json.get<int64_t>();
    case Json::value_t::number_float:
      return json.get<double>();
    case Json::value_t::string:
      return std::move(json.get_ref<std::string&>());
    case Json::value_t::array: {
      feature::list list;
      list.reserve(json.size());
      for (auto& item : json)
        list.push_back(fromJsonValue(item));
      return list;
    }
    case Json::value_t::object: {
      feature::map map;
      for (auto item = json.begin(); item != json.end(); ++item)
        map.emplace(item.key(), fromJsonValue(item.value()));
      return map;
    }
    // Null, and any other kind such as binary, becomes null_type.
    default:
      return feature::null_type{};
  }
}

Json toJsonValue(const feature::value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, feature::null_type>) {
          return nullptr;
        } else if constexpr (std::is_same_v<V, feature::list>) {
          Json array = Json::array();
          for (const auto& item : v)
            array.push_back(toJsonValue(item));
          return array;
        } else if constexpr (std::is_same_v<V, feature::map>) {
          Json object = Json::object();
          for (const auto& [key, item] : v)
            object[key] = toJsonValue(item);
          return object;
        } else {
          return v;
        }
      },
      value.raw());
}

// The same, taking the texts out of `value` rather than copying them.
Json toJsonValue(feature::value&& value) {
  if (value.is<std::string>()) return std::move(value.get<std::string>());
  if (value.is<feature::list>()) {
    Json array = Json::array();
    for (auto& item : value.get<feature::list>())
      array.push_back(toJsonValue(std::move(item)));
    return array;
  }
  if (value.is<feature::map>()) {
    Json object = Json::object();
    for (auto& [key, item] : value.get<feature::map>())
      object[key] = toJsonValue(std::move(item));
    return object;
  }
  // Only texts can be moved; null and scalars go through the copying overload.
  return toJsonValue(std::as_const(value));
}

}  // namespace

Expected<feature::value, std::string> ValueConverter::fromJson(std::string_view json) {
  // Deep nesting is refused before the recursive conversion can exhaust the stack.
  constexpr size_t kMaxDepth = 512;
  size_t depth = 0;
  bool tooDeep = false;
  Json parsed = Json::parse(
      json.begin(), json.end(),
      [&](int, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start ||
            event == Json::parse_event_t::array_start) {
          // Depth counts openers, so "[[1]]" reaches 2 and the 513th nested opener sets tooDeep.
          if (++depth > kMaxDepth) tooDeep = true;
        } else if (event == Json::parse_event_t::object_end ||
                   event == Json::parse_event_t::array_end) {
          --depth;
        }
        return !tooDeep;
      },
      /*allow_exceptions=*/false);
  // Checked before is_discarded so that over-deep input gets its own message.
  if (tooDeep) return makeUnexpected(std::string("JSON nesting too deep"));
  if (parsed.is_discarded()) return makeUnexpected(std::string("Invalid JSON"));
  // `parsed` is not used again, so fromJsonValue may move its texts out.
  return fromJsonValue(parsed);
}

std::string ValueConverter::toJson(const feature::value& value) {
  // Without the replace handler, dump would throw on invalid UTF-8.
  return toJsonValue(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ValueConverter::toJson(feature::value&& value) {
  return toJsonValue(std::move(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lumora::common
