/*
 * Sends each public call down one of three paths. Online requests and calls that answer nothing go
 * to the SearchOnline actor on the shared scheduler. Offline requests reserve a search under
 * `mutex_` and run on the shared offline threads. Tile-store changes replace the regions store
 * under the same mutex. Callbacks of requests posted to the actor are wrapped by answerOnce, so a
 * failure answer from failWith or from a throw caught in postRequest cannot answer a request a
 * second time.
 */
#include "lumora/core/engine/search_engine_impl.hpp"

#include "lumora/core/engine/answer_once.hpp"
#include "lumora/core/engine/shared_scheduler.hpp"
#include "lumora/model/search_offline_events_sender.hpp"
#include "lumora/offline/engine/regions/tile_store_observer.hpp"
#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

// Passed to `fail` when the actor's proxy refuses the call.
const Error kNotPosted = InternalError{"The search engine is shutting down"};
// Deferred events wait for nothing but the events service's next batch.
constexpr uint64_t kNextBatch = 0;

// Answers a search request that failed before it got a response.
std::function<void(Error)> failWith(SearchCallback answer, RequestOptions request = {}) {
  // The response echoes the given request, or a default one for requests that have none yet, with
  // only an error as results.
  return [answer = std::move(answer), request = std::move(request)](Error error) {
    answer(SearchResponse{request, makeError(std::move(error)), ""});
  };
}

std::shared_ptr<const common::TilesetDescriptor> makeTilesetDescriptor(std::string dataset,
                                                                       std::string version,
                                                                       uint8_t maxZoom) {
  // Every zoom from 1 to maxZoom is listed. For example, maxZoom 5 gives {1, 2, 3, 4, 5}.
  common::TilesetDescriptor::ZoomLevels zooms;
  for (uint8_t zoom = 1; zoom <= maxZoom; ++zoom)
    zooms.insert(zoom);
  auto descriptor = common::TilesetDescriptor::create(
      {{common::TileVariant{kSearchTileKind, std::move(dataset), std::move(version)}, zooms}});
  // A failed create gives a null descriptor instead of an error.
  return descriptor ? *descriptor : nullptr;
}

}  // namespace

// The initializers depend on declaration order: platformClient_ reads options_ and scheduler_, and
// online_ needs all three before it.
SearchEngineImpl::SearchEngineImpl(EngineOptions options,
                                   std::shared_ptr<LocationProvider> locationProvider)
    : options_(std::move(options)),
      scheduler_(sharedScheduler()),
      platformClient_(PlatformClient::getOrCreate(options_, scheduler_)),
      offlineThreads_(OfflineRequestThreads::shared()),
      online_(common::SchedulerHandle(scheduler_), options_, platformClient_,
              std::move(locationProvider)),
      indexObservers_(std::make_shared<OfflineIndexObserverMux>()) {}

// Pre-increment under the lock, so the first id is 1 and concurrent callers never share one.
uint64_t SearchEngineImpl::nextRequestId() {
  common::MutexLock lock(mutex_);
  return ++requestCounter_;
}

template <typename Member, typename... Args>
void SearchEngineImpl::post(Member member, Args&&... args) {
  online_.invoke(member, std::forward<Args>(args)...);
}

template <typename Member, typename... Args>
void SearchEngineImpl::postRequest(std::function<void(Error)> fail, Member member, Args&&... args) {
  // The actor call captures `fail` by copy. That keeps it usable here too when the call is
  // refused, and inside it when the member throws.
  const bool posted = online_.proxy().call(
      [fail, member, ... args = std::forward<Args>(args)](SearchOnline& online) mutable {
        // Application code (the location provider, a callback) may throw.
        common::resultGuarded([&] { (online.*member)(std::move(args)...); },
                              [&](const std::string& message) {
                                common::Log::error("A search request threw: " + message, "Questra");
                                // If the request already answered before throwing, answerOnce
                                // swallows this second answer.
                                fail(InternalError{message});
                              });
      });
  if (!posted) fail(kNotPosted);
}

void SearchEngineImpl::addOfflineIndexObserver(std::shared_ptr<OfflineIndexObserver> observer) {
  indexObservers_->addObserver(std::move(observer));
}

void SearchEngineImpl::removeOfflineIndexObserver(
    const std::shared_ptr<OfflineIndexObserver>& observer) {
  indexObservers_->removeObserver(observer);
}

void SearchEngineImpl::setTileStore(std::shared_ptr<common::TileStore> tileStore,
                                    VoidCallback callback) {
  // The completion is an empty shared_ptr whose deleter runs the callback once the last copy goes.
  // Copies live here and in the TileStoreObserver.
  std::shared_ptr<void> completion;
  if (callback) {
    // Released from a destructor, where a throw would end the process.
    completion = std::shared_ptr<void>(nullptr, [callback](void*) {
      common::callGuarded("The tile store callback", callback, "Questra");
    });
  }

  std::shared_ptr<OfflineRegionsStoreImpl> store;
  if (tileStore) {
    store = std::make_shared<OfflineRegionsStoreImpl>(
        indexObservers_, std::make_shared<SearchOfflineEventsSender>(platformClient_));
    auto observer =
        std::make_shared<TileStoreObserver>(std::weak_ptr<common::TileStore>(tileStore),
                                            std::weak_ptr<OfflineRegionsStore>(store), completion);
    tileStore->addObserver(observer);
    // This token is held by the new store; destroying it unsubscribes the observer. Its weak
    // captures keep neither the tile store nor the observer alive, and it does nothing if either
    // is gone.
    store->setTileStoreSubscription(std::shared_ptr<void>(
        nullptr, [weakStore = std::weak_ptr<common::TileStore>(tileStore),
                  weakObserver = std::weak_ptr<TileStoreObserver>(observer)](void*) {
          auto liveStore = weakStore.lock();
          auto liveObserver = weakObserver.lock();
          if (liveStore && liveObserver) liveStore->removeObserver(liveObserver);
        }));
  }
  {
    common::MutexLock lock(mutex_);
    // Swapped under the lock, so offlineSearch sees either the old store or the new one, never a
    // half-set state.
    std::swap(regionsStore_, store);
    store.reset();  // the replaced store lets go of its observer here
  }
  // This drops the engine's own copy last. With a null tile store there is no observer, so the
  // callback runs right here, after searches already see no store.
  completion.reset();
}

void SearchEngineImpl::selectTileset(std::optional<std::string> dataset,
                                     std::optional<std::string> version) {
  common::MutexLock lock(mutex_);
  dataset_ = std::move(dataset);
  version_ = std::move(version);
}

std::optional<OfflineRegionsStoreImpl::ReservedSearch> SearchEngineImpl::offlineSearch() const {
  common::MutexLock lock(mutex_);
  // Without a tile store there is nothing to reserve; offlineCall then yields an empty call.
  if (!regionsStore_) return std::nullopt;
  // Reserved at the caller's time, under the same lock that guards the selected dataset and
  // version.
  return regionsStore_->reserveSearch(dataset_, version_);
}

OfflineCall SearchEngineImpl::offlineCall(
    std::optional<OfflineRegionsStoreImpl::ReservedSearch> reserved,
    SearchOffline::ResultT (SearchOffline::*member)(SearchResponse&,
                                                    const SearchOffline::Reservation&)) {
  // An empty OfflineCall makes runOfflineRequest answer "Offline regions not added".
  if (!reserved) return {};
  // The search front and its reservation are moved into the call, so the reservation lives until
  // the call is dropped.
  return [search = std::move(reserved->search), member,
          request = SearchOffline::Reservation(std::move(reserved->request))](
             SearchResponse& response) { return ((*search).*member)(response, request); };
}

void SearchEngineImpl::searchOffline(std::string query, std::vector<std::string>,
                                     SearchOptions options, SearchCallback callback) {
  // The query is kept in the request, so even a failure answer carries it back.
  RequestOptions request{std::move(query), "offline", std::move(options), false, false, ""};
  auto answer = answerOnce(std::move(callback));
  // failWith copies the request at this call; the actor call then takes the original. The location
  // parameters are resolved on the actor first, then the resolved request runs on the offline
  // threads.
  postRequest(
      failWith(answer, request), &SearchOnline::resolveLocationParameters, std::move(request),
      std::function<void(RequestOptions)>(
          [threads = offlineThreads_, call = offlineCall(offlineSearch(), &SearchOffline::doSearch),
           answer](RequestOptions resolved) {
            runOfflineRequest(*threads, call, std::move(resolved), answer);
          }));
}

void SearchEngineImpl::reverseGeocodingOffline(const ReverseGeoOptions& options,
                                               SearchCallback callback) {
  // Unlike searchOffline, this skips the actor and location resolution and runs straight on the
  // offline threads; the point serves as both proximity and origin.
  RequestOptions request{"", "offline", {}, false, false, ""};
  request.options.proximity = options.point;
  request.options.origin = options.point;
  runOfflineRequest(*offlineThreads_, offlineCall(offlineSearch(), &SearchOffline::doReverse),
                    std::move(request), std::move(callback));
}

void SearchEngineImpl::getAddressesOffline(std::string street, Point point, double radius,
                                           SearchCallback callback) {
  RequestOptions request{std::move(street), "offline", {}, false, false, ""};
  request.options.proximity = point;
  // The radius travels in `urDistanceThreshold`; the street string is the query.
  request.options.urDistanceThreshold = radius;
  runOfflineRequest(*offlineThreads_, offlineCall(offlineSearch(), &SearchOffline::getAddresses),
                    std::move(request), std::move(callback));
}

uint64_t SearchEngineImpl::listCategories(CategoryOptions options, CategoriesCallback callback) {
  const uint64_t id = nextRequestId();
  auto answer = answerOnce(std::move(callback));
  // A categories callback takes the error directly, so it needs no failWith.
  postRequest([answer](Error error) { answer(makeError(std::move(error))); },
              &SearchOnline::listCategories, id, std::move(options), answer);
  return id;
}

uint64_t SearchEngineImpl::search(std::string query, std::vector<std::string> categories,
                                  SearchOptions options, SearchCallback callback) {
  const uint64_t id = nextRequestId();
  auto answer = answerOnce(std::move(callback));
  // Search has no request options yet, so its failure answer carries a default RequestOptions.
  postRequest(failWith(answer), &SearchOnline::search, id, std::move(query), std::move(categories),
              std::move(options), answer);
  return id;
}

uint64_t SearchEngineImpl::retrieve(RequestOptions request, SearchResult result,
                                    SearchCallback callback) {
  const uint64_t id = nextRequestId();
  auto answer = answerOnce(std::move(callback));
  // The request is copied into failWith, then copied again into the actor call, so both paths keep
  // it.
  postRequest(failWith(answer, request), &SearchOnline::retrieve, id, request, std::move(result),
              answer);
  return id;
}

uint64_t SearchEngineImpl::retrieveBucket(RequestOptions request, std::vector<SearchResult> results,
                                          SearchCallback callback) {
  const uint64_t id = nextRequestId();
  auto answer = answerOnce(std::move(callback));
  postRequest(failWith(answer, request), &SearchOnline::retrieveBucket, id, request,
              std::move(results), answer);
  return id;
}

uint64_t SearchEngineImpl::reverseGeocoding(ReverseGeoOptions options, SearchCallback callback) {
  const uint64_t id = nextRequestId();
  auto answer = answerOnce(std::move(callback));
  postRequest(failWith(answer), &SearchOnline::reverseGeocoding, id, std::move(options), answer);
  return id;
}

void SearchEngineImpl::cancel(uint64_t requestId) {
  // Goes through `post`, so a cancel that cannot be posted is dropped without any answer.
  post(&SearchOnline::cancel, requestId);
}

void SearchEngineImpl::onSelected(RequestOptions request, SearchResult result) {
  post(&SearchOnline::onSelected, std::move(request), std::move(result));
}

void SearchEngineImpl::makeFeedbackEvent(RequestOptions request, std::optional<SearchResult> result,
                                         FeedbackEventCallback callback) {
  post(&SearchOnline::makeFeedbackEventAsync, std::move(request), std::move(result),
       std::move(callback));
}

void SearchEngineImpl::sendFeedback(FeedbackProperties properties, SearchResponse response,
                                    std::optional<SearchResult> result) {
  post(&SearchOnline::sendFeedback, std::move(properties), std::move(response), std::move(result));
}

void SearchEngineImpl::postEvent(const std::string& eventJson, bool flush) {
  // With flush, the event goes at once; otherwise it joins the next batch.
  if (flush) {
    platformClient_->postEvent(eventJson);
  } else {
    platformClient_->postDeferredEvent(eventJson, kNextBatch);
  }
}

void SearchEngineImpl::addUserLayer(const std::shared_ptr<UserRecordsLayer>& layer) {
  // A null layer is ignored, and the actor only ever receives the layer's implementation.
  if (layer) post(&SearchOnline::addUserLayer, layer->impl());
}

void SearchEngineImpl::removeUserLayer(const std::shared_ptr<UserRecordsLayer>& layer) {
  if (layer) post(&SearchOnline::removeUserLayer, layer->impl());
}

std::shared_ptr<UserRecordsLayer> SearchEngineImpl::createUserLayer(std::string name,
                                                                    int32_t priority) {
  // The layer gets the process-wide scheduler, which is why this can be static.
  return std::make_shared<UserRecordsLayer>(
      SearchOnline::createUserLayer(std::move(name), priority), sharedScheduler());
}

std::shared_ptr<const common::TilesetDescriptor> SearchEngineImpl::createTilesetDescriptor(
    std::string dataset, std::string version) {
  // 10 is the deepest zoom for search tiles; places tiles use 5.
  return makeTilesetDescriptor(std::move(dataset), std::move(version), 10);
}

std::shared_ptr<const common::TilesetDescriptor> SearchEngineImpl::createPlacesTilesetDescriptor(
    std::string dataset, std::string version) {
  return makeTilesetDescriptor(std::move(dataset), std::move(version), 5);
}

}  // namespace lumora::search
