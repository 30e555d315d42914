// Sends the telemetry events of offline searches and region updates through
// the engine's platform client. Stateless, so the offline engine may call it
// from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/model/platform_client.hpp"
#include "lumora/model/search_response.hpp"

namespace lumora::search {

class SearchOfflineEventsSender {
 public:
  explicit SearchOfflineEventsSender(std::shared_ptr<PlatformClient> platformClient)
      : platformClient_(std::move(platformClient)) {}

  // "search.offline.forward"
  void onSearchForward(const std::string& dataset, const std::string& version,
                       const std::vector<std::string>& addressTiles,
                       const std::vector<std::string>& boundaryTiles,
                       const SearchResponse& response) const;
  // "search.offline.reverse"
  void onSearchReverse(const std::string& dataset, const std::string& version,
                       const std::vector<std::string>& addressTiles,
                       const std::vector<std::string>& boundaryTiles,
                       const SearchResponse& response) const;
  // "search.offline.street_addresses"
  void onSearchAddresses(const std::string& dataset, const std::string& version,
                         const std::vector<std::string>& addressTiles,
                         const std::vector<std::string>& boundaryTiles,
                         const SearchResponse& response) const;
  // "search.offline.update_region"
  void onUpdateRegion(const std::string& dataset, const std::string& version,
                      const std::string& region, const std::vector<std::string>& tiles) const;

 private:
  std::shared_ptr<PlatformClient> platformClient_;
};

}  // namespace lumora::search
