// offline/engine/front: the offline search front that answers requests over attached tiles.
//
// The offline search front of one dataset at one version. It keeps the tiles
// of every region that holds the variant, one worker per tile: boundary tiles
// become boundaries contexts (searched by a places worker while no address
// tile hangs under them), address tiles become address workers that take
// their places from the nearest boundary tile above. It answers the offline
// forward search, reverse geocoding and street-address requests over them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumora/model/search_offline_events_sender.hpp"
#include "lumora/model/search_response.hpp"
#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/forward/samples_generator.hpp"
#include "lumora/offline/engine/front/region_tiles.hpp"
#include "lumora/offline/engine/front/tile_hold.hpp"
#include "lumora/offline/engine/front/worker_registry.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

class SearchOffline {
 public:
  enum class ResultT : uint32_t { NotAvailable = 0, HasError = 1, Superseded = 2, Done = 3 };
  // A tile that could not be indexed: its name and why.
  using TileError = std::pair<std::string, std::string>;

  struct BoundaryTileInfo {
    common::SharedTileData data;
    std::shared_ptr<::search::AdmBoundariesContext> context;
    std::set<common::TileCoord> addressTiles;  // whose worker takes places from this tile
    TileHold hold;                             // with the places worker, when there is one
  };
  struct TileInfo {
    common::SharedTileData data;  // kept also when no worker could be made
    std::optional<common::TileCoord> parent;
    TileHold hold;  // with the address worker, when there is one
  };

  SearchOffline(std::string dataset, std::string version,
                std::shared_ptr<SearchOfflineEventsSender> eventsSender);
  ~SearchOffline();

  const std::string& dataset() const { return dataset_; }
  const std::string& version() const { return version_; }

  // Makes `tiles` the whole content of the region (an empty map removes it);
  // returns the tiles that could not be opened, boundary tiles first.
  std::vector<TileError> addOrUpdateRegion(const std::string& regionId, const VariantTiles& tiles);
  void removeRegion(const std::string& regionId);

  // Numbers a request when it is asked for and keeps the tiles it will
  // search: run as reserved, a request that starts late is overtaken by a
  // newer one, not the other way round, and answers from the tiles of the
  // moment it was asked for, whatever deliveries came meanwhile.
  using Reservation = std::optional<api::Search::Reserved>;
  api::Search::Reserved reserveRequest() { return search_.Reserve(); }

  // Each request runs as reserved, or takes its number and tiles when it starts.
  ResultT doSearch(SearchResponse& response, const Reservation& reserved = {});
  ResultT doReverse(SearchResponse& response, const Reservation& reserved = {});
  ResultT getAddresses(SearchResponse& response, const Reservation& reserved = {});

  // What the front holds for one tile, for callers that watch its bookkeeping.
  struct TileState {
    uint64_t refCount = 0;
    const api::Worker* worker = nullptr;  // address worker, or the places worker of a boundary tile
  };
  std::optional<TileState> tileState(const common::TileCoord& tile) const;
  size_t workerCount() const { return search_.WorkerCount(); }

 private:
  using BoundaryTiles = std::map<common::TileCoord, BoundaryTileInfo>;
  using AddressTiles = std::map<common::TileCoord, TileInfo>;
  struct OpenedBoundary {
    common::TileCoord tile;
    common::SharedTileData data;
    std::shared_ptr<::search::AdmBoundariesContext> context;
  };

  // A region lets the tile go; the last one takes its entry away.
  void releaseTile(const common::TileCoord& tile) LUMORA_REQUIRES(tilesMutex_);
  void dropAddressWorker(const common::TileCoord& tile, TileInfo& info)
      LUMORA_REQUIRES(tilesMutex_);
  void countRegion(const std::string& regionId, const std::set<common::TileCoord>& oldTiles,
                   const VariantTiles& tiles, const std::set<common::TileCoord>& created)
      LUMORA_REQUIRES(tilesMutex_);
  uint64_t regionsHolding(const common::TileCoord& tile, const std::string& except) const
      LUMORA_REQUIRES(tilesMutex_);

  // Appends at most `limit` results; Superseded when a newer query of this
  // front has started meanwhile.
  ResultT convertResult(api::Search::Result&& result, SearchResponse& response, uint64_t limit);
  // (address tiles, boundary tiles), named in tile order.
  std::pair<std::vector<std::string>, std::vector<std::string>> tileNames() const;
  using SearchEvent = void (SearchOfflineEventsSender::*)(const std::string&, const std::string&,
                                                          const std::vector<std::string>&,
                                                          const std::vector<std::string>&,
                                                          const SearchResponse&) const;
  void sendEvent(SearchEvent event, const SearchResponse& response) const;

  std::string dataset_;
  std::string version_;
  std::shared_ptr<SearchOfflineEventsSender> eventsSender_;
  // What every tile's search keeps between queries, bounded for all tiles at once.
  const ::search::SetCache sets_;
  const std::shared_ptr<::search::RegionCache> polygons_ =
      ::search::AdmBoundariesContext::MakeRegionCache();
  api::Search search_;
  // Held for a whole update; requests take it to name the tiles in their events.
  mutable common::Mutex tilesMutex_;
  std::map<std::string, std::set<common::TileCoord>> regions_ LUMORA_GUARDED_BY(tilesMutex_);
  BoundaryTiles boundaryTiles_ LUMORA_GUARDED_BY(tilesMutex_);
  AddressTiles addressTiles_ LUMORA_GUARDED_BY(tilesMutex_);
};

}  // namespace lumora::search
