/*
 * Builds query-parameter strings from option structs. valueText turns each value type into its
 * written form and percent-encodes only text; addEntryToString and addIfPresent append
 * "&name=value". The constructors fill params_ from session-wide options, plus body_ for a route
 * outside Lookout. The static getters return per-request parameters as a separate string.
 */
#include "lumora/core/online/request_builder.hpp"

#include <nlohmann/json.hpp>

#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/percent_encoding.hpp"
#include "lumora/text/percent_encode.hpp"

namespace lumora::search {
namespace {

bool isSafeValueByte(unsigned char c) {
  // The comma stays unencoded; it is also the separator valueText puts between list items.
  return common::isUnreservedUrlByte(c) || c == ',';
}

std::string valueText(const std::string& text) {
  return encodeParameterValue(text);
}
std::string valueText(bool flag) {
  return flag ? "true" : "false";
}
std::string valueText(uint32_t number) {
  return std::to_string(number);
}
std::string valueText(double number) {
  return formatDouble6(number);
}
std::string valueText(const Point& point) {
  return toString(point);
}
// The order is min x, min y, max x, max y, each written through formatDouble6.
std::string valueText(const LonLatBBox& box) {
  return formatDouble6(box.min.x) + "," + formatDouble6(box.min.y) + "," +
         formatDouble6(box.max.x) + "," + formatDouble6(box.max.y);
}
std::string valueText(const std::vector<std::string>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += ',';
    joined += encodeParameterValue(texts[i]);
  }
  return joined;
}
std::string valueText(const std::vector<QueryType>& types) {
  std::string joined;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) joined += ',';
    // Type names are written without encoding.
    joined += queryType2string(types[i]);
  }
  return joined;
}

template <typename Value>
void addEntryToString(std::string& params, std::string_view name, const Value& value) {
  params += '&';
  params += name;
  params += '=';
  params += valueText(value);
}

template <typename Value>
void addIfPresent(std::string& params, std::string_view name, const std::optional<Value>& value) {
  if (value) addEntryToString(params, name, *value);
}

}  // namespace

bool keepsExtraParameter(std::string_view name) {
  // The comparison is exact and case-sensitive. encodeActionQuery passes decoded names, so an
  // escaped spelling is caught too.
  if (name != "access_token" && name != "session_token") return true;
  common::Log::warning("Extra request parameter dropped: " + std::string(name), "Questra");
  return false;
}

std::string encodeParameterValue(std::string_view value) {
  return common::percentEncode(value, isSafeValueByte);
}

RequestBuilder::RequestBuilder(const SearchOptions& options, ApiType apiType) {
  addIfPresent(params_, "country", options.countries);
  addIfPresent(params_, "language", options.language);
  addIfPresent(params_, "types", options.types);
  addIfPresent(params_, "bbox", options.bbox);
  addIfPresent(params_, "fuzzyMatch", options.fuzzyMatch);
  addIfPresent(params_, "navigation_profile", options.navProfile);
  // eta_type is sent only together with a navigation profile.
  if (options.navProfile) addIfPresent(params_, "eta_type", options.etaType);
  if (options.route) {
    const std::string polyline = encodePolyline6(*options.route);
    // Lookout carries the polyline in the query, through a different encoder. Other families send
    // it as a JSON body with keys in insertion order, where invalid UTF-8 is replaced instead of
    // throwing.
    if (apiType == ApiType::Lookout) {
      params_ += "&route=" + strings::percentEncode(polyline);
      params_ += "&route_geometry=polyline6";
    } else {
      nlohmann::ordered_json route;
      route["route"] = polyline;
      route["route_geometry"] = "polyline6";
      const std::string text = route.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      body_ = std::vector<uint8_t>(text.begin(), text.end());
    }
    // sar_type is sent only when there is a route.
    addIfPresent(params_, "sar_type", options.sarType);
  }
  if (options.addonAPI) {
    for (const auto& [name, value] : *options.addonAPI) {
      // The name is encoded here because addEntryToString writes names raw. A dropped name skips
      // its value too.
      if (keepsExtraParameter(name)) addEntryToString(params_, encodeParameterValue(name), value);
    }
  }
}

RequestBuilder::RequestBuilder(const ReverseGeoOptions& options) {
  addIfPresent(params_, "country", options.countries);
  addIfPresent(params_, "language", options.language);
  addIfPresent(params_, "types", options.types);
  addIfPresent(params_, "limit", options.limit);
  // Any other reverse mode, or none, writes no reverseMode parameter.
  if (options.reverseMode == ReverseMode::Distance) params_ += "&reverseMode=distance";
  if (options.reverseMode == ReverseMode::Score) params_ += "&reverseMode=score";
}

// The result is returned as its own string, so the constructor's params_ stay unchanged by
// per-request values.
std::string RequestBuilder::getSearchUrl(const RequestOptions& request) {
  std::string params;
  addIfPresent(params, "proximity", request.options.proximity);
  addIfPresent(params, "origin", request.options.origin);
  addIfPresent(params, "limit", request.options.limit);
  addIfPresent(params, "time_deviation", request.options.timeDeviation);
  return params;
}

std::string RequestBuilder::getCategoriesUrl(const CategoryOptions& options) {
  std::string params;
  // The language is always written; the limit only when present.
  addEntryToString(params, "language", options.language);
  addIfPresent(params, "limit", options.limit);
  return params;
}

}  // namespace lumora::search
