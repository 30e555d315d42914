// The request side of the offline search front: forward search, reverse
// geocoding and street addresses, each converted into core results and
// reported by its offline event.
#include <algorithm>
#include <cmath>

#include "lumora/model/geo_utils.hpp"
#include "lumora/offline/engine/front/result_conversion.hpp"
#include "lumora/offline/engine/front/search_offline.hpp"
#include "lumora/offline/engine/front/tile_coverage.hpp"
#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

// Half the side of the forward viewport around proximity; e.g. proximity (10, 50) gives longitude
// 5 to 15 and latitude 45 to 55, not clamped.
constexpr double kForwardHalfBoxDegrees = 5;
constexpr uint64_t kResultsPerKind = 100;
constexpr double kReverseRadiusMetres = 1000;
constexpr uint64_t kReverseResults = 10;
constexpr uint64_t kDefaultForwardLimit = 10;
constexpr uint64_t kDefaultAddressesLimit = 100;
// 360 degrees over the circumference of the offline engine's sphere.
constexpr double kDegreesPerMetre = 8.990679362704612e-06;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kLeastCosine = 1e-5;

// Replaces whatever results the response had with the error.
SearchOffline::ResultT answerError(SearchResponse& response, std::string message) {
  response.results = makeError(InternalError{std::move(message)});
  return SearchOffline::ResultT::HasError;
}

// An exception of the search or the conversion answers the request with its
// message instead of leaving the request thread without an answer.
template <typename Run>
SearchOffline::ResultT answerGuarded(SearchResponse& response, Run&& run) {
  // The result code comes from run, or, when it throws, from answerError with the exception's
  // message.
  return common::resultGuarded(
      run, [&](std::string message) { return answerError(response, std::move(message)); });
}

// The radius becomes degrees of latitude; the longitude half-width is divided by the cosine at the
// box's latitude farthest from the equator, so it covers the radius where degrees are narrowest.
// E.g. 1000 m gives r about 0.009; at y = 60 the cosine is about 0.5, so about 0.018 of longitude.
// kLeastCosine bounds the divisor at the poles, where the box is clamped to the whole longitude
// range.
kvist::Rect addressesViewport(const Point& center, double radiusMetres) {
  const double r = radiusMetres * kDegreesPerMetre;
  const double minY = std::max(center.y - r, -90.0);
  const double maxY = std::min(center.y + r, 90.0);
  const double widest = std::max(std::abs(minY), std::abs(maxY));
  const double k = std::max(std::cos(widest * kDegreesToRadians), kLeastCosine);
  return {std::max(center.x - r / k, -180.0), minY, std::min(center.x + r / k, 180.0), maxY};
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> SearchOffline::tileNames() const {
  common::MutexLock lock(tilesMutex_);
  // Names the tiles held when the event is sent, which may differ from those a reserved request
  // searched.
  return {stringifyTileCoords(addressTiles_), stringifyTileCoords(boundaryTiles_)};
}

SearchOffline::ResultT SearchOffline::convertResult(api::Search::Result&& result,
                                                    SearchResponse& response, uint64_t limit) {
  // Converted items are appended to any results already present.
  if (!response.results) response.results = std::vector<SearchResult>{};
  appendConvertedResults(std::move(result.items), response.request.options.origin, limit,
                         *response.results);
  // Superseded when another request was numbered after this one; the items found are appended even
  // so.
  return result.requestNumber == search_.RequestCounter() ? ResultT::Done : ResultT::Superseded;
}

SearchOffline::ResultT SearchOffline::doSearch(SearchResponse& response,
                                               const Reservation& reserved) {
  const auto& request = response.request;
  // Answered without searching and without an event.
  if (request.query.empty()) return answerError(response, "Empty query");
  const ResultT code = answerGuarded(response, [&] {
    ::search::Search::Parameters params;
    if (const auto& proximity = request.options.proximity) {
      params.viewport = {
          proximity->x - kForwardHalfBoxDegrees, proximity->y - kForwardHalfBoxDegrees,
          proximity->x + kForwardHalfBoxDegrees, proximity->y + kForwardHalfBoxDegrees};
    } else {
      params.viewport = {-180, -90, 180, 90};
    }
    params.query = request.query;
    params.limit = kResultsPerKind;
    // The same limit bounds both what the registry keeps and what is appended.
    const uint64_t limit = request.options.limit.value_or(kDefaultForwardLimit);
    return convertResult(search_.DoSearch(params, limit, reserved), response, limit);
  });
  // Sent for errors caught from the search too.
  sendEvent(&SearchOfflineEventsSender::onSearchForward, response);
  return code;
}

SearchOffline::ResultT SearchOffline::doReverse(SearchResponse& response,
                                                const Reservation& reserved) {
  const auto& proximity = response.request.options.proximity;
  if (!proximity) return answerError(response, "Proximity not set");
  const ResultT code = answerGuarded(response, [&] {
    const ::search::ReverseGeocoding::Parameters params{
        {proximity->x, proximity->y}, kReverseRadiusMetres, kReverseResults};
    return convertResult(search_.DoReverse(params, reserved), response, kReverseResults);
  });
  sendEvent(&SearchOfflineEventsSender::onSearchReverse, response);
  return code;
}

SearchOffline::ResultT SearchOffline::getAddresses(SearchResponse& response,
                                                   const Reservation& reserved) {
  const auto& request = response.request;
  if (!request.options.proximity) return answerError(response, "Proximity not set");
  // The threshold is taken as metres: it is the viewport radius and the distance bound below.
  if (!request.options.urDistanceThreshold) return answerError(response, "Radius not set");
  const ResultT code = answerGuarded(response, [&] {
    ::search::Search::Parameters params;
    params.viewport =
        addressesViewport(*request.options.proximity, *request.options.urDistanceThreshold);
    params.query = request.query;
    params.limit = kResultsPerKind;
    auto found = search_.FindAddresses(params, reserved);
    // The viewport is a box whose index cells reach past it: keep the houses within the radius.
    std::erase_if(found.items, [&](const api::ResultItem& item) {
      return distanceOnEarth({item.center.x, item.center.y}, *request.options.proximity) >
             *request.options.urDistanceThreshold;
    });
    return convertResult(std::move(found), response,
                         request.options.limit.value_or(kDefaultAddressesLimit));
  });
  sendEvent(&SearchOfflineEventsSender::onSearchAddresses, response);
  return code;
}

void SearchOffline::sendEvent(SearchEvent event, const SearchResponse& response) const {
  // Without a sender no tile names are taken, so the tile mutex is not locked.
  if (!eventsSender_) return;
  const auto tiles = tileNames();
  common::callGuarded("An offline search event", [&] {
    ((*eventsSender_).*event)(dataset_, version_, tiles.first, tiles.second, response);
  });
}

}  // namespace lumora::search
