/*
 * Online search whose operations each answer at once with a "not available" error through their
 * callback. The constructor settles the service base URL, checking the caller's URL against the
 * URL policy, falling back to the default, and appending the API family's path. Search and
 * location resolution share `updateLocationParams`, which fills missing or invalid proximity and
 * origin points from the location provider.
 */
#include "core/search_online.hpp"

#include <cmath>

#include "platform/common/url_policy.hpp"

namespace lumora::search {
namespace {

// Each API family's path is appended to the base URL; an out-of-range value adds nothing.
const char* apiPath(ApiType type) {
  switch (type) {
    case ApiType::Geocoding:
      return "/geocoding/v5/lumora.places/";
    case ApiType::Omni:
      return "/search/v1/";
    case ApiType::Autofill:
      return "/autofill/v1/";
    case ApiType::Lookout:
      return "/search/lookout/v1/";
  }
  return "";
}

// A point must be finite, with longitude within ±180 and latitude within ±90.
bool isValidPoint(const Point& point) {
  return std::isfinite(point.x) && std::isfinite(point.y) && std::abs(point.x) <= 180 &&
         std::abs(point.y) <= 90;
}

// Edges count as inside.
bool contains(const LonLatBBox& box, const Point& point) {
  return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
         point.y <= box.max.y;
}

const Error kNotAvailable = InternalError{"Online search is not available"};

}  // namespace

SearchOnline::SearchOnline(EngineOptions options, std::shared_ptr<PlatformClient> platformClient,
                           std::shared_ptr<LocationProvider> locationProvider)
    : options_(std::move(options)),
      platformClient_(std::move(platformClient)),
      locationProvider_(std::move(locationProvider)) {
  // A disallowed URL is logged and dropped, so the default below takes its place.
  if (options_.baseUrl && !common::isAllowedServiceUrl(*options_.baseUrl)) {
    platformClient_->log(LogLevel::Warning,
                         "Base URL ignored: only https, or http to this machine, is allowed");
    options_.baseUrl.reset();
  }
  if (!options_.baseUrl) options_.baseUrl = kDefaultBaseUrl;
  // Geocoding is the default family, and its path is appended once, in the constructor, after the
  // base URL is settled.
  if (!options_.apiType) options_.apiType = ApiType::Geocoding;
  *options_.baseUrl += apiPath(*options_.apiType);
}

void SearchOnline::search(uint64_t, std::string query, std::vector<std::string>,
                          SearchOptions options, SearchCallback callback) {
  RequestOptions request{std::move(query), "suggest", std::move(options), false, false, ""};
  // Location parameters are resolved even though the request fails, so the response carries the
  // points that would have been sent.
  updateLocationParams(request);
  callback(SearchResponse{std::move(request), makeError(kNotAvailable), ""});
}

void SearchOnline::retrieve(uint64_t, RequestOptions request, SearchResult,
                            SearchCallback callback) {
  callback(SearchResponse{std::move(request), makeError(kNotAvailable), ""});
}

void SearchOnline::retrieveBucket(uint64_t, RequestOptions request, std::vector<SearchResult>,
                                  SearchCallback callback) {
  callback(SearchResponse{std::move(request), makeError(kNotAvailable), ""});
}

void SearchOnline::reverseGeocoding(uint64_t, ReverseGeoOptions options, SearchCallback callback) {
  RequestOptions request;
  // The response's request carries the queried point as its proximity.
  request.options.proximity = options.point;
  callback(SearchResponse{std::move(request), makeError(kNotAvailable), ""});
}

void SearchOnline::listCategories(uint64_t, CategoryOptions, CategoriesCallback callback) {
  callback(makeError(kNotAvailable));
}

void SearchOnline::cancel(uint64_t) {}

void SearchOnline::onSelected(RequestOptions, SearchResult) {}

void SearchOnline::resolveLocationParameters(RequestOptions request,
                                             const std::function<void(RequestOptions)>& handler) {
  updateLocationParams(request);
  handler(std::move(request));
}

void SearchOnline::updateLocationParams(RequestOptions& request) {
  // Without a location provider, the request is left exactly as given.
  if (!locationProvider_) return;
  auto& options = request.options;
  const bool omniLike = options_.apiType == ApiType::Omni || options_.apiType == ApiType::Lookout;
  // For Omni and Lookout, a caller's proximity or origin means neither point is filled.
  if (omniLike && (options.proximity || options.origin)) return;

  auto refresh = [&](std::optional<Point>& point, bool& rewritten) {
    // A point filled once from the provider is refreshed on every later resolution; a caller's
    // point is replaced only when missing or invalid.
    if (rewritten || !point || !isValidPoint(*point)) {
      point = locationProvider_->getLocation();
      rewritten = true;
    }
  };
  // With a bounding box the proximity is never filled; one outside the box is only logged.
  if (options.bbox) {
    if (options.proximity && !contains(*options.bbox, *options.proximity)) {
      platformClient_->log(LogLevel::Warning, "User's proximity is not inside user's bbox");
    }
  } else {
    refresh(options.proximity, request.proximityRewritten);
  }
  // Origin is filled only for Omni and Lookout.
  if (omniLike) refresh(options.origin, request.originRewritten);
}

}  // namespace lumora::search
