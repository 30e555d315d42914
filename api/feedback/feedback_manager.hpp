// Turns a feedback event into the attributes of a "search.feedback" event
// and hands them to the events service of the engine the report concerns.
// Events about core answers start from the core engine's template, the
// others from a local one. The encoding (a screenshot of many megabytes,
// say) runs on the manager's own queue, never on the caller's thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lumora/api/feedback/events_manager.hpp"
#include "lumora/api/feedback/feedback_event.hpp"
#include "lumora/api/values/coordinate.hpp"
#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/model/location_provider.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"

namespace LumoraSearch {

// What the most recently created engine lends the feedback manager.
class FeedbackManagerDelegate {
 public:
  virtual ~FeedbackManagerDelegate() = default;
  // The location provider the engine gives its core; none without one.
  virtual std::shared_ptr<lumora::search::LocationProvider> locationProviderWrapper() const = 0;
  virtual std::shared_ptr<CoreSearchEngineProtocol> engine() const = 0;
};

// What a record event reports of its record.
struct RecordSummary {
  std::string identifier;
  std::string name;
  std::optional<Coordinate> coordinate;
};

class FeedbackManager : public std::enable_shared_from_this<FeedbackManager> {
 public:
  FeedbackManager(std::shared_ptr<EventsManager> eventsManager, std::string attributePlaceholder)
      : eventsManager_(std::move(eventsManager)),
        attributePlaceholder_(std::move(attributePlaceholder)),
        encoding_(lumora::host::DispatchQueue::makeSerial("FeedbackManager events")) {}
  virtual ~FeedbackManager() = default;
  FeedbackManager(const FeedbackManager&) = delete;
  FeedbackManager& operator=(const FeedbackManager&) = delete;

  // Held weakly: when the engine goes, the manager has no delegate.
  void setDelegate(const std::shared_ptr<FeedbackManagerDelegate>& delegate);
  std::shared_ptr<FeedbackManagerDelegate> delegate() const;
  const std::shared_ptr<EventsManager>& eventsManager() const { return eventsManager_; }
  const std::string& attributePlaceholder() const { return attributePlaceholder_; }

  // Reads the event now; changes made to it afterwards are not sent. The
  // event is finished and handed on later, on the manager's queue (after the
  // core made the template of an event about its answer). With
  // `autoFlush` the events service sends it at once instead of with its
  // next batch. Fails when the core refuses the event's result.
  lumora::common::Expected<void, SearchError> sendEvent(const std::shared_ptr<FeedbackEvent>& event,
                                                        bool autoFlush);

  virtual EventAttributes addRecordAttributes(EventAttributes attributes,
                                              const RecordSummary& record) const;
  virtual EventAttributes addResponseAttributes(
      EventAttributes attributes, const CoreSearchResponseProtocol& response,
      const std::shared_ptr<const CoreSearchResultProtocol>& result, bool isReproducible) const;
  // The attributes of the event's type, then its own fields.
  virtual EventAttributes addFeedbackAttributes(EventAttributes attributes,
                                                const FeedbackEvent& event) const;

  // {"results": [...], "multiStepSearch": !isReproducible} as compact JSON;
  // nothing without results or when it cannot be written.
  static std::optional<std::string> searchResultsJSON(const CoreResults& results,
                                                      bool isReproducible);
  // The selected item name is the full address, or "<No address>".
  static RecordSummary recordFields(const IndexableRecord& userRecord);
  static RecordSummary recordFields(const SearchSuggestion& suggestion);
  static RecordSummary recordFields(const SearchResult& searchResult);
  static double mapZoom(const lumora::search::LonLatBBox& viewport);

 private:
  struct PendingRequest;

  // Queues the finishing of the event on `template` for the manager's queue.
  static void complete(std::shared_ptr<const PendingRequest> request,
                       EventAttributes eventTemplate);
  void completeEvent(EventAttributes attributes, const PendingRequest& request) const;
  static void deliver(const std::string& eventJson, const PendingRequest& request);

  mutable lumora::common::Mutex delegateMutex_;
  std::weak_ptr<FeedbackManagerDelegate> delegate_ LUMORA_GUARDED_BY(delegateMutex_);
  std::shared_ptr<EventsManager> eventsManager_;
  std::string attributePlaceholder_;
  std::shared_ptr<lumora::host::DispatchQueue> encoding_;
};

}  // namespace LumoraSearch
