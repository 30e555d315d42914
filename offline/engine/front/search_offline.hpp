// offline/engine/front: the offline search front that answers requests over attached tiles.
//
// The offline search front of one dataset at one version: it indexes the
// tiles of the regions that hold the variant and answers offline requests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/search_offline_events_sender.hpp"
#include "model/search_response.hpp"
#include "offline/engine/front/region_tiles.hpp"

namespace lumora::search {

class SearchOffline {
 public:
  enum class ResultT : uint32_t { NotAvailable = 0, HasError = 1, Superseded = 2, Done = 3 };
  // A tile that could not be indexed: its name and why.
  using TileError = std::pair<std::string, std::string>;

  SearchOffline(std::string dataset, std::string version,
                std::shared_ptr<SearchOfflineEventsSender> eventsSender);

  const std::string& dataset() const { return dataset_; }
  const std::string& version() const { return version_; }

  std::vector<TileError> addOrUpdateRegion(const std::string& regionId, VariantTiles tiles);
  void removeRegion(const std::string& regionId);

  // Until the geocoding engine is built in, every request reports offline
  // search as not available.
  ResultT doSearch(SearchResponse& response);
  ResultT doReverse(SearchResponse& response);
  ResultT getAddresses(SearchResponse& response);

 private:
  std::string dataset_;
  std::string version_;
  std::shared_ptr<SearchOfflineEventsSender> eventsSender_;
};

}  // namespace lumora::search
