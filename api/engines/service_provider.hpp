// What every public engine shares: the application's favorites and history
// providers, the events and feedback managers, the stored access token, the
// base URL of the web service and the making of core engines with the
// library's fixed options.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lumora/api/feedback/events_manager.hpp"
#include "lumora/api/feedback/feedback_manager.hpp"
#include "lumora/api/feedback/library_identity.hpp"
#include "lumora/api/records/favorite_record.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/model/location_provider.hpp"
#include "lumora/model/options.hpp"

namespace LumoraSearch {

inline constexpr const char* kAccessTokenKey = "LRAAccessToken";
inline constexpr const char* kLegacyAccessTokenKey = "TQRLumoraAccessToken";
inline constexpr const char* kBaseUrlKey = "LumoraAPIBaseURL";

using FavoritesProvider = LocalDataProvider<FavoriteRecord>;
using HistoryProvider = LocalDataProvider<HistoryRecord>;

class ServiceProvider {
 public:
  // The holder engines use unless told otherwise; made on first use.
  static ServiceProvider& shared();

  // A holder of its own, with providers over the record files of the
  // Application Support folder of the moment; without that folder the
  // providers keep their records in memory (logged).
  ServiceProvider();
  ServiceProvider(const ServiceProvider&) = delete;
  ServiceProvider& operator=(const ServiceProvider&) = delete;

  const std::shared_ptr<FavoritesProvider>& localFavoritesProvider() const {
    return localFavoritesProvider_;
  }
  const std::shared_ptr<HistoryProvider>& localHistoryProvider() const {
    return localHistoryProvider_;
  }

  const std::shared_ptr<EventsManager>& eventsManager() const { return eventsManager_; }
  // Made on first read, with no delegate; every engine then becomes its
  // delegate when it is created.
  const std::shared_ptr<FeedbackManager>& feedbackManager();

  // The configuration's base URL text, unchecked.
  static std::optional<std::string> customBaseURL();

  // The first of the two configuration keys that holds a text.
  std::optional<std::string> getStoredAccessToken() const;

  std::shared_ptr<CoreSearchEngineProtocol> createEngine(
      lumora::search::ApiType apiType, const std::string& accessToken,
      std::shared_ptr<lumora::search::LocationProvider> locationProvider) const;

  // The configuration's URL, else the user defaults' one, unchecked: the
  // core refuses a URL it will not use and never swaps in its default.
  // Nothing when neither holds the key, or when the first that holds it
  // holds no text; engines then refuse every online request.
  static std::optional<std::string> baseUrl();

 private:
  std::shared_ptr<FavoritesProvider> localFavoritesProvider_;
  std::shared_ptr<HistoryProvider> localHistoryProvider_;

  std::shared_ptr<EventsManager> eventsManager_ = std::make_shared<EventsManager>();
  std::once_flag feedbackManagerOnce_;
  std::shared_ptr<FeedbackManager> feedbackManager_;
};

}  // namespace LumoraSearch
