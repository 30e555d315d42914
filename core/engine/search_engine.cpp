/*
 * A facade with a private implementation. Each instance method forwards to its SearchEngineImpl,
 * moving the arguments it takes by value. The static methods forward to SearchOnline or
 * SearchEngineImpl and touch no instance. Request ids, threading, the once-only answer and the
 * failure paths are all decided in the impl.
 */
#include "lumora/core/engine/search_engine.hpp"

#include "lumora/core/engine/search_engine_impl.hpp"
#include "lumora/core/online/search_online.hpp"

namespace lumora::search {

// Every engine gets its own impl, though the impl draws its scheduler and offline threads from
// process-wide instances.
SearchEngine::SearchEngine(EngineOptions options,
                           std::shared_ptr<LocationProvider> locationProvider)
    : impl_(std::make_unique<SearchEngineImpl>(std::move(options), std::move(locationProvider))) {}

// Defined here, where SearchEngineImpl is a complete type, because unique_ptr must see that type
// to delete it.
SearchEngine::~SearchEngine() = default;

void SearchEngine::addOfflineIndexObserver(std::shared_ptr<OfflineIndexObserver> observer) {
  impl_->addOfflineIndexObserver(std::move(observer));
}

void SearchEngine::removeOfflineIndexObserver(
    const std::shared_ptr<OfflineIndexObserver>& observer) {
  impl_->removeOfflineIndexObserver(observer);
}

// The callback is handed on as is; the impl runs it once the tile store's observer and the impl
// both let go of it.
void SearchEngine::setTileStore(std::shared_ptr<common::TileStore> tileStore,
                                VoidCallback callback) {
  impl_->setTileStore(std::move(tileStore), std::move(callback));
}

// The impl's default argument supplies an empty callback, so no completion is tracked.
void SearchEngine::setTileStore(std::shared_ptr<common::TileStore> tileStore) {
  impl_->setTileStore(std::move(tileStore));
}

void SearchEngine::selectTileset(std::optional<std::string> dataset,
                                 std::optional<std::string> version) {
  impl_->selectTileset(std::move(dataset), std::move(version));
}

void SearchEngine::searchOffline(std::string query, std::vector<std::string> categories,
                                 SearchOptions options, SearchCallback callback) {
  impl_->searchOffline(std::move(query), std::move(categories), std::move(options),
                       std::move(callback));
}

// The options are taken by reference because the impl copies out only the point it needs.
void SearchEngine::reverseGeocodingOffline(const ReverseGeoOptions& options,
                                           SearchCallback callback) {
  impl_->reverseGeocodingOffline(options, std::move(callback));
}

void SearchEngine::getAddressesOffline(std::string street, Point point, double radius,
                                       SearchCallback callback) {
  impl_->getAddressesOffline(std::move(street), point, radius, std::move(callback));
}

// The id is the impl's counter value, returned before the actor runs the request. It is the value
// `cancel` takes.
uint64_t SearchEngine::listCategories(CategoryOptions options, CategoriesCallback callback) {
  return impl_->listCategories(std::move(options), std::move(callback));
}

uint64_t SearchEngine::search(std::string query, std::vector<std::string> categories,
                              SearchOptions options, SearchCallback callback) {
  return impl_->search(std::move(query), std::move(categories), std::move(options),
                       std::move(callback));
}

uint64_t SearchEngine::retrieve(RequestOptions request, SearchResult result,
                                SearchCallback callback) {
  return impl_->retrieve(std::move(request), std::move(result), std::move(callback));
}

uint64_t SearchEngine::retrieveBucket(RequestOptions request, std::vector<SearchResult> results,
                                      SearchCallback callback) {
  return impl_->retrieveBucket(std::move(request), std::move(results), std::move(callback));
}

uint64_t SearchEngine::reverseGeocoding(ReverseGeoOptions options, SearchCallback callback) {
  return impl_->reverseGeocoding(std::move(options), std::move(callback));
}

// Posted to the online actor like any request, so it runs after requests posted before it.
void SearchEngine::cancel(uint64_t requestId) {
  impl_->cancel(requestId);
}

void SearchEngine::onSelected(RequestOptions request, SearchResult result) {
  impl_->onSelected(std::move(request), std::move(result));
}

void SearchEngine::makeFeedbackEvent(RequestOptions request, std::optional<SearchResult> result,
                                     FeedbackEventCallback callback) {
  impl_->makeFeedbackEvent(std::move(request), std::move(result), std::move(callback));
}

void SearchEngine::sendFeedback(FeedbackProperties properties, SearchResponse response,
                                std::optional<SearchResult> result) {
  impl_->sendFeedback(std::move(properties), std::move(response), std::move(result));
}

// Runs on the caller's thread and goes straight to the platform client, not through the actor.
void SearchEngine::postEvent(const std::string& eventJson, bool flush) {
  impl_->postEvent(eventJson, flush);
}

void SearchEngine::addUserLayer(const std::shared_ptr<UserRecordsLayer>& layer) {
  impl_->addUserLayer(layer);
}

void SearchEngine::removeUserLayer(const std::shared_ptr<UserRecordsLayer>& layer) {
  impl_->removeUserLayer(layer);
}

// A static method that needs no engine; it answers synchronously on the calling thread.
std::vector<uint32_t> SearchEngine::getHighlights(const std::string& name,
                                                  const std::string& query) {
  return SearchOnline::getHighlights(name, query);
}

std::string SearchEngine::formatAddress(const SearchAddress& address) {
  return SearchOnline::formatAddress(address);
}

// The layer is tied to the shared scheduler, not to any engine. It takes part in searches only
// after `addUserLayer`.
std::shared_ptr<UserRecordsLayer> SearchEngine::createUserLayer(std::string name,
                                                                int32_t priority) {
  return SearchEngineImpl::createUserLayer(std::move(name), priority);
}

// Covers zoom levels 1 through 10; the places variant below stops at 5. Either returns null if the
// descriptor cannot be created.
std::shared_ptr<const common::TilesetDescriptor> SearchEngine::createTilesetDescriptor(
    std::string dataset, std::string version) {
  return SearchEngineImpl::createTilesetDescriptor(std::move(dataset), std::move(version));
}

std::shared_ptr<const common::TilesetDescriptor> SearchEngine::createPlacesTilesetDescriptor(
    std::string dataset, std::string version) {
  return SearchEngineImpl::createPlacesTilesetDescriptor(std::move(dataset), std::move(version));
}

}  // namespace lumora::search
