/*
 * Runs online searches against one service family. Each search has its options normalized for the
 * family and missing or invalid locations filled from the location provider. It is then sent
 * through a SearchSession, which is kept across queries while the options stay alike with those
 * the session started with. Every answer passes through finishing, which checks the shared request
 * registry so that a request cancelled in between reports a cancellation instead of results.
 * Retrieves reuse the current session, reverse geocoding gets a throwaway session, and category
 * listing calls the platform client directly.
 */
#include "lumora/core/online/search_online.hpp"

#include <cmath>

#include "lumora/core/results/omni_parser.hpp"
#include "lumora/core/telemetry/feedback_event.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/platform/common/url_policy.hpp"
#include "lumora/text/case_folding.hpp"
#include "lumora/text/highlights.hpp"
#include "lumora/text/utf.hpp"

namespace lumora::search {
namespace {

// Error text given to results whose request was no longer registered when they arrived.
constexpr const char* kCancelled = "Request was cancelled";
// A session is kept while the device moves no more than 10 km.
constexpr double kSessionProximityKm = 10.0;
// Boxes and routes that differ by less than this are the same.
constexpr double kSameDegrees = 1e-6;
// The Geocoding family answers a category search with this many results.
constexpr uint32_t kGeocodingCategoryLimit = 10;
constexpr double kMaxLongitude = 180;
constexpr double kMaxLatitude = 90;
// Words of a name still highlight with one typo.
constexpr uint32_t kHighlightEdits = 1;

// completed appends this path to the base URL. The trailing '/' lets endpoint names follow
// directly, e.g. "/search/v1/" then "list/category".
const char* apiPath(ApiType type) {
  switch (type) {
    case ApiType::Geocoding:
      return "/geocoding/v5/lumora.places/";
    case ApiType::Omni:
      return "/search/v1/";
    case ApiType::Autofill:
      return "/autofill/v1/";
    case ApiType::Lookout:
      return "/search/lookout/v1/";
  }
  return "";
}

// NaN and infinities fail isfinite, and longitude 181 or latitude -91 fails the bounds, so
// updateLocationParams replaces such a point.
bool isValidPoint(const Point& point) {
  return std::isfinite(point.x) && std::isfinite(point.y) && std::abs(point.x) <= kMaxLongitude &&
         std::abs(point.y) <= kMaxLatitude;
}

bool contains(const LonLatBBox& box, const Point& point) {
  return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
         point.y <= box.max.y;
}

// The test is strict: 0 and 5e-7 are alike, 0 and 1e-6 are not.
bool sameWithin(double a, double b) {
  return std::abs(a - b) < kSameDegrees;
}

bool sameBox(const LonLatBBox& a, const LonLatBBox& b) {
  return sameWithin(a.min.x, b.min.x) && sameWithin(a.min.y, b.min.y) &&
         sameWithin(a.max.x, b.max.x) && sameWithin(a.max.y, b.max.y);
}

bool sameRoute(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameWithin(a[i].x, b[i].x) || !sameWithin(a[i].y, b[i].y)) return false;
  }
  return true;
}

// Both absent, or both present and alike.
template <typename T, typename Same>
bool bothAlike(const std::optional<T>& a, const std::optional<T>& b, Same same) {
  if (a.has_value() != b.has_value()) return false;
  // Both absent counts as alike without calling same.
  return !a || same(*a, *b);
}

std::string lowerCase(const std::string& text) {
  // Not UTF-8: kept as given, it then matches no category.
  return strings::ifValidText(
             [&] { return strings::toUtf8(strings::MakeLowerCase(strings::toUtf32(text))); })
      .value_or(text);
}

template <typename T>
void dropIfEmpty(std::optional<std::vector<T>>& list) {
  // An empty list becomes absent, so it is neither written as an empty parameter nor seen as a
  // change from an absent one in equalWithLast.
  if (list && list->empty()) list.reset();
}

void keepFirst(std::optional<std::vector<std::string>>& list) {
  // Only the first entry is kept, e.g. ["de","en"] becomes ["de"].
  if (list && list->size() > 1) list->resize(1);
}

// The callback a session answers a request through: it unregisters the
// request, turns results for a request that was no longer registered into a
// cancellation, and hands the response (and what else the session passes) on.
template <typename Then>
auto finishing(std::shared_ptr<SearchRequestsRegistry> registry, uint64_t requestId, Then then) {
  return [registry = std::move(registry), requestId, then = std::move(then)](
             SearchResponse response, auto&&... more) {
    // remove is false once the request is no longer registered, as after cancel. Only successful
    // results become a cancellation; an error passes through unchanged.
    if (!registry->remove(requestId) && response.results) {
      response.results = makeError(RequestCancelled{kCancelled});
    }
    // Extra arguments, such as a bucket retrieve's internal ids, are forwarded after the response.
    then(std::move(response), std::forward<decltype(more)>(more)...);
  };
}

void copyRankingFields(const SearchResult& from, SearchResult& to) {
  to.serverIndex = from.serverIndex;
  to.distance = from.distance;
  to.eta = from.eta;
}

SearchResponse badNextRequest(RequestOptions request) {
  return SearchResponse{std::move(request), makeError(InternalError{"Bad next request"}), ""};
}

// A configured base URL is used as it is or refused, never swapped for the
// default: that would send the queries and the token to a service the
// application did not choose.
std::optional<Error> baseUrlRefusal(const EngineOptions& options) {
  // A refusal already set in the options wins. Otherwise only a configured base URL is checked; an
  // absent one is later replaced by the default.
  std::optional<std::string> reason = options.baseUrlRefusal;
  if (!reason && options.baseUrl) {
    if (const auto refused = common::serviceUrlRefusal(*options.baseUrl)) reason = *refused;
  }
  if (!reason) return std::nullopt;
  return InternalError{"Request not sent: the base URL is refused: " + *reason};
}

EngineOptions completed(EngineOptions options) {
  if (!options.baseUrl) options.baseUrl = kDefaultBaseUrl;
  if (!options.apiType) options.apiType = ApiType::Geocoding;
  *options.baseUrl += apiPath(*options.apiType);
  return options;
}

}  // namespace

// One registry is shared by this engine, every session and every finishing callback, so cancel
// reaches a request of any session.
SearchOnline::SearchOnline(EngineOptions options, std::shared_ptr<PlatformClient> platformClient,
                           std::shared_ptr<LocationProvider> locationProvider)
    : baseUrlRefusal_(baseUrlRefusal(options)),
      options_(completed(std::move(options))),
      platformClient_(std::move(platformClient)),
      locationProvider_(std::move(locationProvider)),
      matcher_(std::make_shared<UserRecordsLayersMatcher>()),
      eventsSender_(*options_.baseUrl, options_.userAgent.value_or(""), platformClient_,
                    locationProvider_),
      registry_(std::make_shared<SearchRequestsRegistry>()) {}

void SearchOnline::search(uint64_t requestId, std::string query,
                          std::vector<std::string> categories, SearchOptions options,
                          SearchCallback callback) {
  // The limit is saved before patching because a Geocoding category search replaces it with 10;
  // the session is also given the caller's own limit.
  const std::optional<uint32_t> callerLimit = options.limit;
  patchRequestOptions(query, categories, options);

  RequestOptions request;
  request.options = std::move(options);
  // A query goes to "suggest". Without one, the lower-cased categories are joined with ',' for
  // "category", e.g. ["Cafe","Bar"] becomes "cafe,bar"; with neither, the query stays empty.
  if (!query.empty()) {
    request.query = query;
    request.endpoint = "suggest";
  } else {
    for (size_t i = 0; i < categories.size(); ++i) {
      if (i > 0) request.query += ',';
      request.query += categories[i];
    }
    request.endpoint = "category";
  }
  // Locations are filled before the comparison below, so a proximity taken from the provider is
  // what equalWithLast checks.
  updateLocationParams(request);

  const bool keep =
      session_ && session_->canContinue(query, categories) && equalWithLast(request.options);
  if (!keep) {
    session_.reset();
    // lastOptions_ changes only when a session starts, so drift is measured from the start.
    // Queries 4 km and 8 km from the start point keep the session; one 12 km away starts a new
    // one.
    lastOptions_ = request.options;
    startSession(categories, request);
  }
  request.sessionID = session_->getSessionId();
  // Query-change events, like all telemetry here, are sent only when a user agent is configured.
  if (options_.userAgent) {
    eventsSender_.onQueryChanged(request.sessionID, request, query, session_->getLastQuery());
  }
  session_->search(session_, requestId, std::move(query), std::move(request), callerLimit,
                   finishing(registry_, requestId, std::move(callback)));
}

void SearchOnline::patchRequestOptions(const std::string& query,
                                       std::vector<std::string>& categories,
                                       SearchOptions& options) const {
  for (auto& category : categories)
    category = lowerCase(category);
  dropIfEmpty(options.countries);
  dropIfEmpty(options.language);
  dropIfEmpty(options.types);

  const bool withCategories = !categories.empty();
  // apiType is always set, because completed defaults it to Geocoding.
  switch (*options_.apiType) {
    case ApiType::Geocoding:
      if (withCategories) {
        // A Geocoding category search is narrowed to points of interest with the fixed limit.
        // Origin, navigation profile, route and time deviation are never sent to Geocoding.
        options.limit = kGeocodingCategoryLimit;
        options.types = std::vector{QueryType::Poi};
      }
      options.origin.reset();
      options.navProfile.reset();
      options.route.reset();
      options.timeDeviation.reset();
      break;
    case ApiType::Omni:
    case ApiType::Lookout:
      if (withCategories) {
        // A category search without a query sends no types and no ETA type; with a query, types
        // become points of interest only.
        if (query.empty()) {
          options.types.reset();
          options.etaType.reset();
        } else {
          options.types = std::vector{QueryType::Poi};
        }
      }
      // Omni and Lookout always get exactly one language. It is "en" when none was given,
      // including a list emptied by dropIfEmpty above.
      if (!options.language) options.language = std::vector<std::string>{"en"};
      keepFirst(options.language);
      options.fuzzyMatch.reset();
      dropIfEmpty(options.route);
      break;
    case ApiType::Autofill:
      options.types.reset();
      keepFirst(options.language);
      options.origin.reset();
      options.navProfile.reset();
      options.route.reset();
      options.timeDeviation.reset();
      break;
  }
}

void SearchOnline::updateLocationParams(RequestOptions& request) {
  if (!locationProvider_) return;
  auto& options = request.options;
  const bool omniLike = options_.apiType == ApiType::Omni || options_.apiType == ApiType::Lookout;
  // When the caller gave a proximity or origin, Omni and Lookout keep both location fields exactly
  // as given, even an absent origin.
  if (omniLike && (options.proximity || options.origin)) return;

  auto refresh = [&](std::optional<Point>& point, bool& rewritten) {
    // A point is replaced when absent, invalid or already rewritten by the engine, so a reused
    // request gets a current location. The flag marks the point as engine-made.
    if (rewritten || !point || !isValidPoint(*point)) {
      point = locationProvider_->getLocation();
      rewritten = true;
    }
  };
  if (options.bbox) {
    // With a bbox the proximity is never filled in; a caller's proximity outside the box is only
    // logged.
    if (options.proximity && !contains(*options.bbox, *options.proximity)) {
      platformClient_->log(LogLevel::Warning, "User's proximity is not inside user's bbox");
    }
  } else {
    refresh(options.proximity, request.proximityRewritten);
  }
  // Only Omni and Lookout keep an origin after patching, so only they get one filled.
  if (omniLike) refresh(options.origin, request.originRewritten);
}

bool SearchOnline::equalWithLast(const SearchOptions& options) const {
  const auto& last = lastOptions_;
  // The squared distance is compared with 10 km squared: a move of 6 km one way and 8 km the other
  // gives 36 + 64 = 100, still alike.
  const bool near = bothAlike(last.proximity, options.proximity, [&](auto& a, auto& b) {
    return PreciseNearbyDistance(b.y).squareDistanceKm(a, b) <=
           kSessionProximityKm * kSessionProximityKm;
  });
  const auto equal = [](const auto& a, const auto& b) { return a == b; };
  // Limit, origin, fuzzy match and time deviation are not compared, so changing them keeps the
  // session.
  return near && bothAlike(last.bbox, options.bbox, sameBox) &&
         bothAlike(last.route, options.route, sameRoute) && last.navProfile == options.navProfile &&
         last.countries == options.countries && last.language == options.language &&
         last.types == options.types && bothAlike(last.addonAPI, options.addonAPI, equal);
}

void SearchOnline::startSession(std::vector<std::string> categories,
                                const RequestOptions& request) {
  std::optional<std::string> sessionId;
  if (!request.sessionID.empty()) sessionId = request.sessionID;
  // The session gets a builder made from these options alone; debounce is 0 when none is given.
  session_ = std::make_shared<SearchSession>(
      options_, baseUrlRefusal_, std::move(sessionId), std::move(categories),
      request.options.requestDebounce.value_or(0),
      RequestBuilder(request.options, *options_.apiType), registry_, platformClient_, matcher_);
  // A request that carries a session id continues that id, so the start event is sent only for a
  // new one.
  if (request.sessionID.empty() && options_.userAgent) {
    eventsSender_.onStart(session_->getSessionId(), request);
  }
}

void SearchOnline::ensureSession(const RequestOptions& request) {
  // A retrieve with no live session starts one with no categories, from the retrieve request's
  // options and session id.
  if (!session_) startSession({}, request);
}

void SearchOnline::retrieve(uint64_t requestId, RequestOptions request, SearchResult result,
                            SearchCallback callback) {
  // Without an action there is nothing to retrieve: the caller gets the error synchronously and no
  // session is touched.
  if (!result.action) {
    callback(badNextRequest(std::move(request)));
    return;
  }
  ensureSession(request);
  SuggestAction action = std::move(*result.action);
  result.action.reset();
  session_->retrieve(session_, requestId, std::move(request), std::move(action),
                     finishing(registry_, requestId,
                               [suggestion = std::move(result),
                                callback = std::move(callback)](SearchResponse response) {
                                 // Ranking fields are copied only when exactly one result came
                                 // back.
                                 if (response.results && response.results->size() == 1) {
                                   copyRankingFields(suggestion, response.results->front());
                                 }
                                 callback(std::move(response));
                               }));
}

void SearchOnline::retrieveBucket(uint64_t requestId, RequestOptions request,
                                  std::vector<SearchResult> results, SearchCallback callback) {
  if (results.empty()) {
    callback(badNextRequest(std::move(request)));
    return;
  }
  ensureSession(request);
  std::vector<SuggestAction> actions;
  for (auto& result : results) {
    // Only multi-retrievable actions are sent and other suggestions keep theirs. If none qualify,
    // the session gets an empty list.
    if (result.action && result.action->multiRetrievable) {
      actions.push_back(std::move(*result.action));
      result.action.reset();
    }
  }
  session_->retrieveBucket(
      session_, requestId, std::move(request), actions,
      finishing(registry_, requestId,
                [suggestions = std::move(results), callback = std::move(callback)](
                    SearchResponse response, SearchSession::InternalIds ids) {
                  if (response.results) {
                    auto& retrieved = *response.results;
                    for (const auto& suggestion : suggestions) {
                      auto position = ids.find(suggestion.id);
                      // ids maps a suggestion id to its index in the retrieved list. A suggestion
                      // with no entry, or with an index out of range, is left alone.
                      if (position != ids.end() && position->second < retrieved.size()) {
                        copyRankingFields(suggestion, retrieved[position->second]);
                      }
                    }
                  }
                  callback(std::move(response));
                }));
}

void SearchOnline::reverseGeocoding(uint64_t requestId, ReverseGeoOptions options,
                                    SearchCallback callback) {
  switch (*options_.apiType) {
    // Geocoding keeps every option. Autofill drops the limit and then follows the Omni rules: "en"
    // when there is no language, and no reverse mode or countries.
    case ApiType::Geocoding:
      break;
    case ApiType::Autofill:
      options.limit.reset();
      [[fallthrough]];
    case ApiType::Omni:
    case ApiType::Lookout:
      if (!options.language) options.language = std::vector<std::string>{"en"};
      options.reverseMode.reset();
      options.countries.reset();
      break;
  }
  // A fresh session with no debounce is made for each call and not stored in session_, so reverse
  // geocoding neither ends nor joins the search session.
  auto session = std::make_shared<SearchSession>(
      options_, baseUrlRefusal_, std::nullopt, std::vector<std::string>{}, 0,
      RequestBuilder(options), registry_, platformClient_, matcher_);
  session->reverseGeocoding(requestId, std::move(options),
                            finishing(registry_, requestId, std::move(callback)));
}

void SearchOnline::listCategories(uint64_t requestId, const CategoryOptions& options,
                                  CategoriesCallback callback) {
  if (baseUrlRefusal_) {
    // A refused base URL fails through a scheduled task rather than inline, so the callback never
    // runs inside this call.
    platformClient_->scheduleTask(
        [callback = std::move(callback), error = *baseUrlRefusal_] { callback(makeError(error)); },
        0);
    return;
  }
  const std::string url = *options_.baseUrl + "list/category?access_token=" + options_.accessToken +
                          RequestBuilder::getCategoriesUrl(options);
  const uint64_t httpRequestId = platformClient_->httpRequest(
      url, std::nullopt, SearchSession::generateSessionId(),
      [registry = registry_, requestId,
       callback = std::move(callback)](Expected<std::string> answer) {
        const bool registered = registry->remove(requestId);
        // A transport error wins over a cancellation. A successful answer to a cancelled request
        // is reported as cancelled, and unparsable text as invalid JSON.
        if (!answer) {
          callback(makeError(std::move(answer.error())));
        } else if (!registered) {
          callback(makeError(RequestCancelled{kCancelled}));
        } else if (std::vector<Category> categories;
                   parser::OmniParser::parseCategories(*answer, categories)) {
          callback(std::move(categories));
        } else {
          callback(makeError(InternalError{"Invalid json response"}));
        }
      });
  // The registry links the caller's id to the HTTP id, which cancel uses to stop the transfer.
  registry_->add(requestId, httpRequestId);
}

bool SearchOnline::cancel(uint64_t requestId) {
  // The HTTP request is cancelled when known. The return says whether the request was still
  // registered; its later answer turns into a cancellation.
  if (auto httpRequestId = registry_->getHttpRequestId(requestId)) {
    platformClient_->cancelRequest(*httpRequestId);
  }
  return registry_->remove(requestId);
}

void SearchOnline::onSelected(const RequestOptions& request, const SearchResult& result) {
  if (options_.userAgent) eventsSender_.onSelected(std::nullopt, request, result);
  // Selecting a result ends the session, so the next search starts a new one.
  session_.reset();
}

void SearchOnline::addUserLayer(const std::shared_ptr<UserRecordsLayerImpl>& layer) {
  matcher_->add(layer);
}

void SearchOnline::removeUserLayer(const std::shared_ptr<UserRecordsLayerImpl>& layer) {
  matcher_->remove(layer);
}

std::string SearchOnline::makeFeedbackEvent(const RequestOptions& request,
                                            const std::optional<SearchResult>& result) const {
  return makeFeedbackTemplate(eventsSender_, request, result);
}

void SearchOnline::makeFeedbackEventAsync(const RequestOptions& request,
                                          const std::optional<SearchResult>& result,
                                          const FeedbackEventCallback& callback) const {
  callback(makeFeedbackEvent(request, result));
}

void SearchOnline::sendFeedback(FeedbackProperties properties, const SearchResponse& response,
                                const std::optional<SearchResult>& result) const {
  if (!options_.userAgent) return;
  sendFeedbackEvent(eventsSender_, properties, response, result);
}

void SearchOnline::resolveLocationParameters(RequestOptions request,
                                             const std::function<void(RequestOptions)>& handler) {
  // Uses the same location filling as search and hands the request on synchronously.
  updateLocationParams(request);
  handler(std::move(request));
}

std::vector<uint32_t> SearchOnline::getHighlights(const std::string& name,
                                                  const std::string& query) {
  // Texts that are not UTF-8 have nothing to highlight.
  return strings::ifValidText([&] { return strings::getHighlights(query, name, kHighlightEdits); })
      .value_or(std::vector<uint32_t>{});
}

std::string SearchOnline::formatAddress(const SearchAddress& address) {
  auto counts = [](const std::optional<std::string>& part) { return part && !part->empty(); };
  std::string text;
  if (counts(address.houseNumber)) text += *address.houseNumber;
  // House number and street are joined with a space and later parts with a bare comma, so house
  // number "5", street "A" and place "B" give "5 A,B".
  if (counts(address.street)) text += (text.empty() ? "" : " ") + *address.street;
  for (const auto* part : {&address.neighborhood, &address.locality, &address.postcode,
                           &address.place, &address.district, &address.region, &address.country}) {
    if (counts(*part)) text += (text.empty() ? "" : ",") + **part;
  }
  return text;
}

std::shared_ptr<UserRecordsLayerImpl> SearchOnline::createUserLayer(std::string name,
                                                                    int32_t priority) {
  // The new layer is not added to the matcher; addUserLayer does that.
  return std::make_shared<UserRecordsLayerImpl>(std::move(name), priority);
}

}  // namespace lumora::search
