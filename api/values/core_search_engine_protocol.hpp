// The core engine as the public layer calls it. Every answer reaches the
// callback once, on the main queue, except the feedback text, which arrives
// on the core's thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/core_search_response_protocol.hpp"
#include "lumora/api/values/core_user_records_layer_protocol.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_store.hpp"

namespace LumoraSearch {

using ResponseCallback = std::function<void(std::shared_ptr<const CoreSearchResponseProtocol>)>;
using FeedbackTextCallback = std::function<void(std::string)>;

class CoreSearchEngineProtocol {
 public:
  virtual ~CoreSearchEngineProtocol() = default;

  // Layers of another implementation are ignored.
  virtual void addUserLayer(const std::shared_ptr<CoreUserRecordsLayerProtocol>& layer) = 0;
  virtual void search(std::string query, std::vector<std::string> categories,
                      lumora::search::SearchOptions options, ResponseCallback callback) = 0;
  // A result of another implementation answers with no response.
  virtual void retrieve(lumora::search::RequestOptions request,
                        const std::shared_ptr<const CoreSearchResultProtocol>& result,
                        ResponseCallback callback) = 0;
  // Results of another implementation are dropped.
  virtual void retrieveBucket(lumora::search::RequestOptions request, const CoreResults& results,
                              ResponseCallback callback) = 0;
  // Reported only for core results with a center.
  virtual void onSelected(lumora::search::RequestOptions request,
                          const std::shared_ptr<const CoreSearchResultProtocol>& result) = 0;
  // Fails with incorrectSearchResultForFeedback for a result of another
  // implementation.
  virtual lumora::common::Expected<void, SearchError> makeFeedbackEvent(
      lumora::search::RequestOptions request,
      const std::shared_ptr<const CoreSearchResultProtocol>& result,
      FeedbackTextCallback callback) = 0;
  // Hands a finished event to the engine's events service: at once with
  // `flush`, else with its next batch.
  virtual void postEvent(const std::string& eventJson, bool flush) = 0;
  virtual void reverseGeocoding(lumora::search::ReverseGeoOptions options,
                                ResponseCallback callback) = 0;
  virtual void searchOffline(std::string query, std::vector<std::string> categories,
                             lumora::search::SearchOptions options, ResponseCallback callback) = 0;
  virtual void reverseGeocodingOffline(lumora::search::ReverseGeoOptions options,
                                       ResponseCallback callback) = 0;
  virtual void setTileStore(std::shared_ptr<lumora::common::TileStore> tileStore,
                            std::function<void()> completion) = 0;
};

}  // namespace LumoraSearch
