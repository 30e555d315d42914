#include "offline/engine/front/search_offline.hpp"

namespace lumora::search {

SearchOffline::SearchOffline(std::string dataset, std::string version,
                             std::shared_ptr<SearchOfflineEventsSender> eventsSender)
    : dataset_(std::move(dataset)),
      version_(std::move(version)),
      eventsSender_(std::move(eventsSender)) {}

std::vector<SearchOffline::TileError> SearchOffline::addOrUpdateRegion(const std::string&,
                                                                       VariantTiles) {
  return {};
}

void SearchOffline::removeRegion(const std::string&) {}

SearchOffline::ResultT SearchOffline::doSearch(SearchResponse&) {
  return ResultT::NotAvailable;
}
SearchOffline::ResultT SearchOffline::doReverse(SearchResponse&) {
  return ResultT::NotAvailable;
}
SearchOffline::ResultT SearchOffline::getAddresses(SearchResponse&) {
  return ResultT::NotAvailable;
}

}  // namespace lumora::search
