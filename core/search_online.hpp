// The online half of a core engine, an actor on the engine's scheduler: it
// keeps the service prefix, the platform client and the location provider,
// and answers every online call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/location_provider.hpp"
#include "core/options.hpp"
#include "core/platform_client.hpp"
#include "core/search_response.hpp"

namespace lumora::search {

// Scheme and host of the web service when the engine options name none.
inline constexpr const char* kDefaultBaseUrl = "https://api.lumora.com";

class SearchOnline {
 public:
  SearchOnline(EngineOptions options, std::shared_ptr<PlatformClient> platformClient,
               std::shared_ptr<LocationProvider> locationProvider);

  void search(uint64_t requestId, std::string query, std::vector<std::string> categories,
              SearchOptions options, SearchCallback callback);
  void retrieve(uint64_t requestId, RequestOptions request, SearchResult result,
                SearchCallback callback);
  void retrieveBucket(uint64_t requestId, RequestOptions request, std::vector<SearchResult> results,
                      SearchCallback callback);
  void reverseGeocoding(uint64_t requestId, ReverseGeoOptions options, SearchCallback callback);
  void listCategories(uint64_t requestId, CategoryOptions options, CategoriesCallback callback);
  void cancel(uint64_t requestId);
  void onSelected(RequestOptions request, SearchResult result);

  // Fills proximity and origin as for an online search, then hands the
  // request to `handler` at once.
  void resolveLocationParameters(RequestOptions request,
                                 const std::function<void(RequestOptions)>& handler);
  void updateLocationParams(RequestOptions& request);

  // The options with the completed service prefix in `baseUrl`.
  const EngineOptions& engineOptions() const { return options_; }

 private:
  EngineOptions options_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::shared_ptr<LocationProvider> locationProvider_;
};

}  // namespace lumora::search
