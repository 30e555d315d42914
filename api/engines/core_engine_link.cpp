/*
 * Adapts the core search library to the protocol interfaces the engines use. CoreEngine forwards
 * each call to the core engine and wraps each answering callback with onMainQueue. Answers
 * therefore arrive on the main queue as a CoreResponse, which owns the core response and exposes
 * each record as a CoreResult. Results and layers handed back to CoreEngine are understood only
 * when they are these wrapper types, found by dynamic_cast; others are ignored, skipped or refused
 * depending on the call. The free functions at the end are the factories for these wrappers.
 */
#include "lumora/api/engines/core_engine_link.hpp"

#include <variant>

#include "lumora/api/logging/logger.hpp"
#include "lumora/core/telemetry/user_activity_reporter.hpp"
#include "lumora/core/user_records/user_records_layer.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch {
namespace {

namespace core = lumora::search;

// A view over one record owned by a CoreResponse; it stores only a pointer, so it is valid only
// while that response lives.
class CoreResult final : public CoreSearchResultProtocol {
 public:
  explicit CoreResult(const core::SearchResult& record) : record_(&record) {}

  const std::string& id() const override { return record_->id; }
  const std::vector<core::ResultType>& types() const override { return record_->types; }
  const std::vector<std::string>& names() const override { return record_->names; }
  const std::vector<std::string>& languages() const override { return record_->languages; }
  const std::optional<std::string>& descrAddress() const override { return record_->descrAddress; }
  // Converts the core point to the public Coordinate on each call, so this returns a value rather
  // than a reference.
  std::optional<Coordinate> center() const override {
    if (!record_->center) return std::nullopt;
    return fromCorePoint(*record_->center);
  }
  std::optional<double> eta() const override { return record_->eta; }
  const std::optional<std::vector<std::string>>& categories() const override {
    return record_->categories;
  }
  const std::optional<std::string>& icon() const override { return record_->icon; }
  const std::optional<std::vector<core::RoutablePoint>>& routablePoints() const override {
    return record_->routablePoints;
  }
  const std::optional<core::SuggestAction>& action() const override { return record_->action; }
  // Copies the index out into an int64_t optional; an empty index stays empty.
  std::optional<int64_t> serverIndex() const override {
    if (!record_->serverIndex) return std::nullopt;
    return *record_->serverIndex;
  }
  std::optional<double> distance() const override { return record_->distance; }
  const std::optional<std::vector<core::SearchAddress>>& addresses() const override {
    return record_->addresses;
  }
  const std::optional<std::string>& matchingName() const override { return record_->matchingName; }
  const std::optional<core::ResultMetadata>& metadata() const override { return record_->metadata; }
  std::optional<core::ResultAccuracy> accuracy() const override { return record_->accuracy; }
  const std::optional<std::string>& layer() const override { return record_->layer; }
  const std::optional<std::string>& userRecordID() const override { return record_->userRecordID; }
  const std::optional<std::unordered_map<std::string, std::string>>& externalIDs() const override {
    return record_->externalIDs;
  }

  const core::SearchResult& record() const { return *record_; }

 private:
  const core::SearchResult* record_;
};

class CoreResponse final : public CoreSearchResponseProtocol,
                           public std::enable_shared_from_this<CoreResponse> {
 public:
  // Builds one CoreResult per record after response_ has taken the response, so each view points
  // into the member, not the moved-from argument. An error response leaves results_ empty, and
  // results_ is never changed afterwards, so the views' addresses stay stable.
  CoreResponse(core::SearchResponse response,
               std::optional<std::weak_ptr<CoreSearchEngineProtocol>> answeringEngine)
      : response_(std::move(response)), answeringEngine_(std::move(answeringEngine)) {
    if (response_.results) {
      results_.reserve(response_.results->size());
      for (const auto& record : *response_.results)
        results_.emplace_back(record);
    }
  }

  const core::RequestOptions& request() const override { return response_.request; }
  const std::string& responseUUID() const override { return response_.responseUUID; }
  std::optional<std::weak_ptr<CoreSearchEngineProtocol>> answeringEngine() const override {
    return answeringEngine_;
  }

  // Each element is an aliasing shared_ptr: it points at a CoreResult in results_ but owns the
  // whole CoreResponse, so a result the caller keeps also keeps its record alive. shared_from_this
  // needs this object to be owned by a shared_ptr, which every creation in this file does through
  // make_shared.
  lumora::common::Expected<CoreResults, SearchError> results() const override {
    if (response_.results) {
      CoreResults list;
      list.reserve(results_.size());
      auto self = shared_from_this();
      for (const auto& result : results_)
        list.emplace_back(self, &result);  // shares the response's lifetime
      return list;
    }
    return lumora::common::makeUnexpected(mapError(response_.results.error()));
  }

 private:
  // Maps the core error variant. An HTTP error keeps its code and message under the core domain,
  // internal failures and cancellations are logged, and any other alternative becomes
  // ResponseProcessingFailed.
  static SearchError mapError(const core::Error& error) {
    if (const auto* http = std::get_if<core::HttpError>(&error)) {
      return SearchError::Generic{http->httpCode, "LumoraCoreSearchErrorDomain", http->message};
    }
    if (const auto* internal = std::get_if<core::InternalError>(&error)) {
      Logger::questra().error("Search request failed: " + internal->message);
      return SearchError::InternalSearchRequestError{internal->message};
    }
    if (std::holds_alternative<core::RequestCancelled>(error)) {
      Logger::questra().error("Search request cancelled");
      return SearchError::SearchRequestCancelled{};
    }
    return SearchError::ResponseProcessingFailed{};
  }

  core::SearchResponse response_;
  std::optional<std::weak_ptr<CoreSearchEngineProtocol>> answeringEngine_;
  std::vector<CoreResult> results_;
};

// Null when the result did not come from a CoreResponse, including when the pointer itself is
// null.
const CoreResult* coreBacked(const std::shared_ptr<const CoreSearchResultProtocol>& result) {
  return dynamic_cast<const CoreResult*>(result.get());
}

// Wraps a core user-records layer so data providers can edit it; each edit is forwarded straight
// to the core layer.
class CoreLayer final : public CoreUserRecordsLayerProtocol {
 public:
  explicit CoreLayer(std::shared_ptr<core::UserRecordsLayer> layer) : layer_(std::move(layer)) {}
  const std::string& name() const override { return layer_->name(); }
  void upsert(core::UserRecord record) override { layer_->upsert(std::move(record)); }
  void upsertMulti(std::vector<core::UserRecord> records) override {
    layer_->upsertMulti(std::move(records));
  }
  void remove(std::string id) override { layer_->remove(std::move(id)); }
  void removeMulti(std::vector<std::string> ids) override { layer_->removeMulti(std::move(ids)); }
  void clear() override { layer_->clear(); }
  const std::shared_ptr<core::UserRecordsLayer>& layer() const { return layer_; }

 private:
  std::shared_ptr<core::UserRecordsLayer> layer_;
};

class CoreReporter final : public CoreUserActivityReporterProtocol {
 public:
  explicit CoreReporter(std::shared_ptr<core::UserActivityReporter> reporter)
      : reporter_(std::move(reporter)) {}
  void reportActivity(std::string component) override {
    reporter_->reportActivity(std::move(component));
  }

 private:
  std::shared_ptr<core::UserActivityReporter> reporter_;
};

// The core's answer of `engine`, re-posted to the main queue.
core::SearchCallback onMainQueue(std::weak_ptr<CoreSearchEngineProtocol> engine,
                                 ResponseCallback callback) {
  // Runs on whatever thread the core answers on: the response is wrapped there, and only the
  // callback moves to the main queue. The engine is held weakly, so an outstanding request does
  // not keep it alive, and the wrapper records it as the answering engine.
  return [engine = std::move(engine),
          callback = std::move(callback)](core::SearchResponse response) mutable {
    auto wrapped = std::make_shared<const CoreResponse>(std::move(response), std::move(engine));
    lumora::host::MainQueue::get()->async(
        [callback = std::move(callback), wrapped = std::move(wrapped)] { callback(wrapped); });
  };
}

class CoreEngine final : public CoreSearchEngineProtocol,
                         public std::enable_shared_from_this<CoreEngine> {
 public:
  explicit CoreEngine(std::shared_ptr<core::SearchEngine> engine) : engine_(std::move(engine)) {}

  void addUserLayer(const std::shared_ptr<CoreUserRecordsLayerProtocol>& layer) override {
    // Layers not made by createUserLayer are ignored without notice.
    if (const auto* backed = dynamic_cast<const CoreLayer*>(layer.get())) {
      engine_->addUserLayer(backed->layer());
    }
  }
  void search(std::string query, std::vector<std::string> categories, core::SearchOptions options,
              ResponseCallback callback) override {
    engine_->search(std::move(query), std::move(categories), std::move(options),
                    onMainQueue(weak_from_this(), std::move(callback)));
  }
  void retrieve(core::RequestOptions request,
                const std::shared_ptr<const CoreSearchResultProtocol>& result,
                ResponseCallback callback) override {
    // A result not backed by a core record still gets an answer: a null response, delivered on the
    // main queue.
    const auto* backed = coreBacked(result);
    if (!backed) {
      lumora::host::MainQueue::get()->async(
          [callback = std::move(callback)] { callback(nullptr); });
      return;
    }
    engine_->retrieve(std::move(request), backed->record(),
                      onMainQueue(weak_from_this(), std::move(callback)));
  }
  void retrieveBucket(core::RequestOptions request, const CoreResults& results,
                      ResponseCallback callback) override {
    // Results not backed by core records are skipped, so the core may receive fewer records than
    // were passed, or none.
    std::vector<core::SearchResult> records;
    for (const auto& result : results) {
      if (const auto* backed = coreBacked(result)) records.push_back(backed->record());
    }
    engine_->retrieveBucket(std::move(request), std::move(records),
                            onMainQueue(weak_from_this(), std::move(callback)));
  }
  void onSelected(core::RequestOptions request,
                  const std::shared_ptr<const CoreSearchResultProtocol>& result) override {
    const auto* backed = coreBacked(result);
    // Selection is reported only for core-backed results that have a center; others are ignored.
    if (backed && backed->record().center)
      engine_->onSelected(std::move(request), backed->record());
  }
  lumora::common::Expected<void, SearchError> makeFeedbackEvent(
      core::RequestOptions request, const std::shared_ptr<const CoreSearchResultProtocol>& result,
      FeedbackTextCallback callback) override {
    // A null result sends the event without a record. A result that is not core-backed fails with
    // IncorrectSearchResultForFeedback before the core is called. Otherwise the record is copied
    // out of its response.
    std::optional<core::SearchResult> record;
    if (result) {
      const auto* backed = coreBacked(result);
      if (!backed) {
        return lumora::common::makeUnexpected(
            SearchError(SearchError::IncorrectSearchResultForFeedback{}));
      }
      record = backed->record();
    }
    engine_->makeFeedbackEvent(std::move(request), std::move(record), std::move(callback));
    return {};
  }
  void postEvent(const std::string& eventJson, bool flush) override {
    engine_->postEvent(eventJson, flush);
  }
  void reverseGeocoding(core::ReverseGeoOptions options, ResponseCallback callback) override {
    engine_->reverseGeocoding(std::move(options),
                              onMainQueue(weak_from_this(), std::move(callback)));
  }
  void searchOffline(std::string query, std::vector<std::string> categories,
                     core::SearchOptions options, ResponseCallback callback) override {
    engine_->searchOffline(std::move(query), std::move(categories), std::move(options),
                           onMainQueue(weak_from_this(), std::move(callback)));
  }
  void reverseGeocodingOffline(core::ReverseGeoOptions options,
                               ResponseCallback callback) override {
    engine_->reverseGeocodingOffline(options, onMainQueue(weak_from_this(), std::move(callback)));
  }
  void setTileStore(std::shared_ptr<lumora::common::TileStore> tileStore,
                    std::function<void()> completion) override {
    // The completion is re-posted to the main queue and may be empty, in which case nothing is
    // called.
    engine_->setTileStore(std::move(tileStore), [completion = std::move(completion)] {
      lumora::host::MainQueue::get()->async([completion] {
        if (completion) completion();
      });
    });
  }

 private:
  std::shared_ptr<core::SearchEngine> engine_;
};

}  // namespace

// For responses that did not come from an engine call, so no answering engine is recorded.
std::shared_ptr<const CoreSearchResponseProtocol> wrapCoreResponse(core::SearchResponse response) {
  return std::make_shared<const CoreResponse>(std::move(response), std::nullopt);
}

std::shared_ptr<CoreSearchEngineProtocol> makeCoreSearchEngine(
    std::shared_ptr<core::SearchEngine> engine) {
  return std::make_shared<CoreEngine>(std::move(engine));
}

// Made by the core's static factory rather than by an engine; linkProvider adds it to one through
// addUserLayer.
std::shared_ptr<CoreUserRecordsLayerProtocol> createUserLayer(std::string name, int32_t priority) {
  return std::make_shared<CoreLayer>(
      core::SearchEngine::createUserLayer(std::move(name), priority));
}

// Each call returns a new wrapper around the core reporter that getOrCreate gives for these
// options.
std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter(
    core::UserActivityReporterOptions options) {
  return std::make_shared<CoreReporter>(
      core::UserActivityReporter::getOrCreate(std::move(options)));
}

}  // namespace LumoraSearch
