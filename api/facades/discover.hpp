// The discover facade: finds the places of one category inside an area of
// the map, near a coordinate or along a route, through a category engine of
// its own, and answers each search with a list of places on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/api/engines/category_search_engine.hpp"
#include "lumora/api/engines/location_provider.hpp"
#include "lumora/api/facades/discover_options.hpp"
#include "lumora/api/facades/discover_query.hpp"
#include "lumora/api/values/bounding_box.hpp"
#include "lumora/api/values/core_user_activity_reporter_protocol.hpp"
#include "lumora/api/values/route_options.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/api/values/task_values.hpp"
#include "lumora/platform/common/expected.hpp"

namespace LumoraSearch::Discover {

class Discover {
 public:
  using Completion =
      std::function<void(lumora::common::Expected<std::vector<Result>, SearchError>)>;

  // Without a token, the configuration's; none at all fails with the
  // logged message.
  static lumora::common::Expected<std::shared_ptr<Discover>, AccessTokenNotFound> create(
      std::optional<std::string> accessToken = std::nullopt,
      std::shared_ptr<LocationProvider> locationProvider = nullptr);

  // Each search returns at once; its completion runs once, later, on the
  // main queue.
  void search(const Query& query, const BoundingBox& region, std::optional<Coordinate> proximity,
              const Options& options, Completion completion) const;
  void search(const Query& query, Coordinate proximity, const Options& options,
              Completion completion) const;
  void search(const Query& query, const RouteOptions& route, const Options& options,
              Completion completion) const;

 private:
  Discover(std::shared_ptr<CategorySearchEngine> searchEngine,
           std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter)
      : searchEngine_(std::move(searchEngine)),
        userActivityReporter_(std::move(userActivityReporter)) {}

  void run(const char* component, const Query& query, SearchOptions searchOptions,
           Completion completion) const;

  std::shared_ptr<CategorySearchEngine> searchEngine_;
  std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter_;
};

}  // namespace LumoraSearch::Discover
