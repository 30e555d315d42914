/*
 * Drives the discover sample screen. create makes a location provider and the facade, and
 * viewDidLoad sets the map's starting region. The search action turns the visible map rectangle
 * into a bounding box, searches the selected segment's category, and hands the answer to
 * showResults. showResults replaces the pins or reports the error, then tells the searchFinished
 * callback. Each step returns quietly while an outlet it needs is unset.
 */
#include "lumora/api/facades/discover_view_controller.hpp"

#include <array>

#include "lumora/api/engines/default_location_provider.hpp"
#include "lumora/api/logging/logger.hpp"

namespace LumoraSearch {

namespace {

// The category each segment searches, by segment index.
const std::array<Discover::Query, 3>& segmentQueries() {
  // Built once, on first use: segment 0 searches parking, segment 1 restaurants and segment 2
  // museums.
  static const std::array<Discover::Query, 3> queries = {Discover::Query::Category::parking(),
                                                         Discover::Query::Category::restaurants(),
                                                         Discover::Query::Category::museums()};
  return queries;
}

}  // namespace

lumora::common::Expected<std::shared_ptr<DiscoverViewController>, AccessTokenNotFound>
DiscoverViewController::create() {
  auto locationProvider = DefaultLocationProvider::create(
      100, lumora::host::location_accuracy::kHundredMeters, lumora::host::ActivityType::Other);
  auto discover = Discover::Discover::create(std::nullopt, std::move(locationProvider));
  // Without a token, the error passes up and no screen is made.
  if (!discover) return lumora::common::makeUnexpected(discover.error());
  return std::shared_ptr<DiscoverViewController>(new DiscoverViewController(*discover));
}

void DiscoverViewController::viewDidLoad() {
  if (!mapView) return;
  // The span is 0.15 degrees of latitude and 0.15 of longitude, with no animation.
  mapView->setRegion({{40.73061, -73.935242}, {0.15, 0.15}}, /*animated=*/false);
}

void DiscoverViewController::handleSearchInRegionAction() {
  if (!mapView || !segmentedControl) return;
  const int segment = segmentedControl->selectedSegmentIndex;
  // An index outside 0 to 2, such as a negative one when nothing is selected, makes no search.
  if (segment < 0 || segment >= static_cast<int>(segmentQueries().size())) return;

  const MapRect& rect = mapView->visibleMapRect();
  // Map y grows southwards, so the rectangle's top edge is north and its right edge east. A rect
  // at (100, 200) of size 50 by 30 takes north-east from (150, 200) and south-west from (100,
  // 230).
  const Coordinate northEast =
      coordinateForMapPoint({rect.origin.x + rect.size.width, rect.origin.y});
  const Coordinate southWest =
      coordinateForMapPoint({rect.origin.x, rect.origin.y + rect.size.height});
  discover_->search(segmentQueries()[static_cast<size_t>(segment)],
                    BoundingBox(southWest, northEast), std::nullopt,
                    Discover::Options(50, Language::defaultLanguage()),
                    [self = shared_from_this()](auto answer) { self->showResults(answer); });
}

void DiscoverViewController::showResults(
    const lumora::common::Expected<std::vector<Discover::Result>, SearchError>& answer) {
  if (answer && mapView) {
    // The pins are copied first, because removeAnnotations would otherwise walk the same list it
    // erases from.
    const auto shown = mapView->annotations();
    mapView->removeAnnotations(shown);
    std::vector<PointAnnotation> annotations;
    for (const auto& result : *answer)
      annotations.push_back({result.coordinate, result.name});
    // An empty result list still clears the old pins, but the map does not move.
    mapView->showAnnotations(annotations, /*animated=*/true);
  } else if (!answer) {
    const std::string line = answer.error().toPlatformError().description();
    // The error line goes to the replacement output when one is set, and to the shared logger
    // otherwise.
    if (output_) {
      output_(line);
    } else {
      Logger::questra().error(line);
    }
  }
  // Told on success and on failure alike, with an empty optional after a successful search.
  if (searchFinished_)
    searchFinished_(answer ? std::nullopt : std::optional<SearchError>(answer.error()));
}

}  // namespace LumoraSearch
