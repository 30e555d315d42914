// The discover sample screen without its platform view: a map, a choice of
// three categories, and an action that searches the chosen category inside
// the part of the map on screen and pins each place found.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumora/api/facades/discover.hpp"
#include "lumora/api/facades/map_view.hpp"
#include "lumora/api/facades/segmented_control.hpp"

namespace LumoraSearch {

class DiscoverViewController : public std::enable_shared_from_this<DiscoverViewController> {
 public:
  using Output = std::function<void(const std::string& line)>;
  using SearchFinished = std::function<void(const std::optional<SearchError>& error)>;

  // The facade takes its access token from the configuration; without one
  // the screen is not made.
  static lumora::common::Expected<std::shared_ptr<DiscoverViewController>, AccessTokenNotFound>
  create();

  // Outlets; the screen does nothing while one is missing.
  std::shared_ptr<MapView> mapView;
  std::shared_ptr<SegmentedControl> segmentedControl;

  // Shows the city's region.
  void viewDidLoad();
  // Searches the selected segment's category inside the visible rectangle;
  // nothing happens without a segment of the three selected.
  void handleSearchInRegionAction();

  // Where the screen prints its lines; an error line of the shared logger
  // unless replaced.
  void setOutput(Output output) { output_ = std::move(output); }
  // Told after each search has changed the map or printed its failure.
  void setSearchFinished(SearchFinished searchFinished) {
    searchFinished_ = std::move(searchFinished);
  }

 private:
  explicit DiscoverViewController(std::shared_ptr<Discover::Discover> discover)
      : discover_(std::move(discover)) {}

  void showResults(
      const lumora::common::Expected<std::vector<Discover::Result>, SearchError>& answer);

  std::shared_ptr<Discover::Discover> discover_;
  Output output_;
  SearchFinished searchFinished_;
};

}  // namespace LumoraSearch
