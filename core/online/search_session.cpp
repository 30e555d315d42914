/*
 * Runs the forward searches of one session, schedules them, and builds the URLs, sends the
 * requests and merges the answers for every online request. A search records its query, registers
 * its id in the shared registry and marks it current in an atomic counter that its callbacks also
 * share. It then either sends at once or after `debounce_` through the platform scheduler. The
 * request goes out by API family: one suggest request, one request per category, or none for an
 * empty query. The server answer is merged with user records prepared while the request was out.
 * Any answer that arrives after a newer search has started is turned into a `RequestCancelled`
 * error.
 */
#include "lumora/core/online/search_session.hpp"

#include "lumora/core/online/category_search.hpp"
#include "lumora/core/online/session_answers.hpp"
#include "lumora/core/results/autofill_parser.hpp"
#include "lumora/core/results/geocoding_parser.hpp"
#include "lumora/core/results/lookout_parser.hpp"
#include "lumora/core/results/omni_parser.hpp"
#include "lumora/core/results/search_response_builder.hpp"
#include "lumora/core/user_records/user_records_edition.hpp"
#include "lumora/core/user_records/user_records_search.hpp"
#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/util.hpp"
#include "lumora/text/affixes.hpp"
#include "lumora/text/percent_encode.hpp"
#include "lumora/text/search_key.hpp"

namespace lumora::search {
namespace {

// Used both for a debounced task that finds a newer search current and for an answer that arrives
// after a newer search has started.
constexpr const char* kAdvanced =
    "Response arrived after the search session advanced to the next query";

// The query as a path segment: "." and ".." are written encoded, since HTTP
// clients collapse them out of the path and the request would go elsewhere.
std::string encodeQuerySegment(const std::string& query) {
  if (query == ".") return "%2E";
  if (query == "..") return "%2E%2E";
  return strings::percentEncode(query);
}

// The user-record part of an answer, made while its request is on its way,
// and the edition of the records it was made from.
struct EarlyUserRecords {
  // Set by the answer handler; when the handler runs inside `searchApi` (the empty-query case),
  // `doSearch` sees it and skips the early preparation.
  bool answered = false;
  std::optional<PreparedUserRecords> prepared;
  // The user-records edition read right after `prepared` was made; the answer reuses `prepared`
  // only while the edition is unchanged.
  uint64_t edition = 0;
};

}  // namespace

// With no options value, the family defaults to Geocoding and the base URL to empty; a new session
// identifier is generated only when none is given.
SearchSession::SearchSession(const EngineOptions& options, std::optional<Error> requestsRefused,
                             std::optional<std::string> sessionId,
                             std::vector<std::string> categories, uint32_t debounce,
                             RequestBuilder builder,
                             std::shared_ptr<SearchRequestsRegistry> registry,
                             std::shared_ptr<PlatformClient> platformClient,
                             std::shared_ptr<UserRecordsLayersMatcher> matcher)
    : apiType_(options.apiType.value_or(ApiType::Geocoding)),
      baseUrl_(options.baseUrl.value_or("")),
      requestsRefused_(std::move(requestsRefused)),
      accessToken_(options.accessToken),
      categories_(std::move(categories)),
      debounce_(debounce),
      sessionId_(sessionId ? std::move(*sessionId) : generateSessionId()),
      builder_(std::move(builder)),
      registry_(std::move(registry)),
      platformClient_(std::move(platformClient)),
      matcher_(std::move(matcher)) {}

// A fresh UUID on each call, so sessions started without an identifier never share one.
std::string SearchSession::generateSessionId() {
  return common::util::generateUUID();
}

// Prefix relation in either direction: with last query "caf", "cafe" and "ca" continue but "car"
// does not. An empty last query is a prefix of every query. Categories must match in the same
// order, since vectors are compared element by element.
bool SearchSession::canContinue(const std::string& query,
                                const std::vector<std::string>& categories) const {
  const bool related =
      strings::startsWith(query, lastQuery_) || strings::startsWith(lastQuery_, query);
  return related && categories == categories_;
}

void SearchSession::search(std::weak_ptr<SearchSession> self, uint64_t requestId, std::string query,
                           RequestOptions request, std::optional<uint32_t> limit,
                           SearchCallback callback) {
  // Stored before anything else, so the next `canContinue` compares against this query even if the
  // request is later cancelled.
  lastQuery_ = query;
  registry_->add(requestId);
  // Makes this id current; the `checked` wrapper of any earlier search now sees a different value
  // and reports it as superseded.
  currentRequestId_->exchange(requestId);
  // Holds the counter by shared pointer, so the check still works after the session is destroyed.
  // The response keeps its request, and only its results are replaced with the cancellation.
  SearchCallback checked = [requestId, current = currentRequestId_,
                            callback = std::move(callback)](SearchResponse response) {
    if (current->load() != requestId) response.results = makeError(RequestCancelled{kAdvanced});
    callback(std::move(response));
  };
  // With no debounce the request goes out synchronously, with no scheduler hop.
  if (debounce_ == 0) {
    doSearch(std::move(self), requestId, std::move(query), std::move(request), limit,
             std::move(checked));
    return;
  }
  // Captures the session weakly, so a pending debounced task does not keep a replaced session
  // alive.
  platformClient_->scheduleTask(
      [client = platformClient_, self, requestId, query = std::move(query),
       request = std::move(request), limit, checked = std::move(checked)]() mutable {
        std::string reason;
        // Checks, in order: the session was destroyed, a newer search started, or `cancel` removed
        // the id from the registry. Each case still answers once through `checked`.
        auto session = self.lock();
        if (!session) {
          reason = "The session associated with the request was destroyed";
        } else if (session->currentRequestId_->load() != requestId) {
          reason = kAdvanced;
        } else if (!session->registry_->contains(requestId)) {
          reason = "Request was cancelled";
        } else {
          session->doSearch(std::move(self), requestId, std::move(query), std::move(request), limit,
                            std::move(checked));
          return;
        }
        // The request was moved into the task, so it is returned inside the cancellation response.
        checked(
            SearchResponse{std::move(request), makeError(RequestCancelled{std::move(reason)}), ""});
      },
      debounce_);
}

void SearchSession::doSearch(std::weak_ptr<SearchSession> self, uint64_t requestId,
                             std::string query, RequestOptions request,
                             std::optional<uint32_t> limit, SearchCallback callback) {
  // Shared by the answer handler and the code after `searchApi`, whichever of the two runs first.
  auto early = std::make_shared<EarlyUserRecords>();
  ResultsHandler answer = [query, request, limit, apiType = apiType_,
                           callback = std::move(callback), self,
                           early](Expected<ResultsSet> server) {
    early->answered = true;
    std::optional<PreparedUserRecords> userRecords;
    std::shared_ptr<SearchSession> searched;
    // User records are added only when the session is still alive, the server answered
    // successfully and the request does not set `ignoreUR`.
    if (auto session = self.lock(); session && server && !request.options.ignoreUR) {
      if (early->prepared && early->edition == userRecordsEdition()) {
        userRecords = std::move(early->prepared);
      } else {
        userRecords = session->prepareUserRecords(query, request, limit);
      }
      searched = std::move(session);
    }
    // Drops prepared records that went unused, for example on a server error.
    early->prepared.reset();
    SearchResponseBuilder builder(request, std::move(server));
    if (userRecords) builder.addUserRecords(std::move(*userRecords));
    // Applied only for Geocoding answers, before matching against user records.
    if (apiType == ApiType::Geocoding) builder.patchGeocodingV5Results();
    // Skipped when the session is gone or the server failed.
    if (searched) builder.matchWithUserRecords(searched->matcher_->finder());
    callback(builder.build(limit));
  };
  // May call `answer` synchronously, which is why `early->answered` is checked afterwards.
  searchApi(requestId, query, request, std::move(answer));
  // The records are found and made into results while the server answers;
  // the answer takes them unless a layer changes in between.
  if (!early->answered && !request.options.ignoreUR) {
    early->prepared = prepareUserRecords(query, request, limit);
    early->edition = userRecordsEdition();
  }
}

std::optional<PreparedUserRecords> SearchSession::prepareUserRecords(
    const std::string& query, const RequestOptions& request, std::optional<uint32_t> limit) const {
  // A query that does not normalize gives no user records at all.
  auto key = strings::tryNormalize(query);
  if (!key) return std::nullopt;
  return SearchResponseBuilder::prepareUserRecords(
      request, findUserRecords(*matcher_, categories_, *key, request), limit);
}

void SearchSession::searchApi(uint64_t requestId, const std::string& query,
                              const RequestOptions& request, ResultsHandler handler) {
  // Stays 0 when the handler is answered directly without HTTP, as in the empty-query case.
  uint64_t lastHttpRequestId = 0;
  // Categories take precedence over the query. With neither, an empty results set answers at once.
  if (!categories_.empty()) {
    lastHttpRequestId = searchCategories(query, request, std::move(handler));
  } else if (!query.empty()) {
    lastHttpRequestId = sendForwardRequest(query, request, std::move(handler));
  } else {
    handler(ResultsSet{});
  }
  // Skipped if the id was cancelled while the request was being sent. With several category
  // requests, only the last HTTP id is stored.
  if (registry_->contains(requestId)) registry_->assignHttpRequestId(requestId, lastHttpRequestId);
}

uint64_t SearchSession::searchCategories(const std::string& query, const RequestOptions& request,
                                         ResultsHandler handler) {
  const ApiType family = apiType_;
  // With query text, Geocoding filters a forward search down to the categories; other families
  // send one suggest request carrying only the first category.
  if (!query.empty()) {
    if (family == ApiType::Geocoding) {
      return sendForwardRequest(query, request,
                                [filter = CategoriesFilter(categories_), handler](auto answer) {
                                  if (answer) answer->removeIf(filter);
                                  handler(std::move(answer));
                                });
    }
    const std::string url = buildRequest(query, request, UrlType::Suggest) +
                            "&poi_category=" + strings::percentEncode(categories_.front());
    return sendRequest(url, builder_.body(), [family, handler](Expected<std::string> answer) {
      handler(parseSuggestAnswer(family, std::move(answer)));
    });
  }

  ResultsAccumulator::Callback deliver = handler;
  // With two or more categories, the merged answers are deduplicated by ID and, when a proximity
  // is set, sorted by distance. A single category passes its answer through unchanged.
  if (categories_.size() >= 2) {
    deliver = [proximity = request.options.proximity, handler](Expected<ResultsSet> merged) {
      if (merged) {
        merged->uniqueByID();
        if (proximity) merged->sortByDistance(*proximity);
      }
      handler(std::move(merged));
    };
  }
  // Waits for one answer per category before calling `deliver`.
  auto accumulator = std::make_shared<ResultsAccumulator>(std::move(deliver), categories_.size());
  uint64_t lastHttpRequestId = 0;
  for (const auto& category : categories_) {
    if (family == ApiType::Geocoding) {
      // Geocoding has no category endpoint: the category name is sent as a forward query and the
      // answer is filtered to that category.
      lastHttpRequestId = sendForwardRequest(
          category, request,
          [accumulator, filter = CategoriesFilter({category})](Expected<ResultsSet> answer) {
            if (answer) answer->removeIf(filter);
            (*accumulator)(std::move(answer));
          });
    } else {
      lastHttpRequestId =
          sendRequest(buildRequest(category, request, UrlType::Category), builder_.body(),
                      [accumulator, family](Expected<std::string> answer) {
                        (*accumulator)(parseRetrieveAnswer(family, std::move(answer)));
                      });
    }
  }
  // Earlier requests' ids are not returned, so cancelling by registry reaches only this one.
  return lastHttpRequestId;
}

uint64_t SearchSession::sendForwardRequest(const std::string& query, const RequestOptions& request,
                                           ResultsHandler handler) {
  return sendRequest(buildRequest(query, request, UrlType::Suggest), builder_.body(),
                     [family = apiType_, handler = std::move(handler)](auto answer) {
                       handler(parseSuggestAnswer(family, std::move(answer)));
                     });
}

uint64_t SearchSession::sendRequest(const std::string& url,
                                    std::optional<std::vector<uint8_t>> body, HttpHandler handler) {
  // An empty URL comes from `formatUrl` for an unknown family. A refusal error takes precedence
  // over the "Unsupported API type" error.
  if (url.empty() || requestsRefused_) {
    // A family without URLs, or a refused base URL: answer on the scheduler
    // like any request.
    platformClient_->scheduleTask(
        [handler = std::move(handler), error = requestsRefused_.value_or(InternalError{
                                           "Unsupported API type"})] { handler(makeError(error)); },
        0);
    // 0 is returned as the HTTP id when nothing was sent.
    return 0;
  }
  return platformClient_->httpRequest(url, std::move(body), sessionId_, std::move(handler));
}

std::string SearchSession::buildRequest(const std::string& query, const RequestOptions& request,
                                        UrlType type) const {
  // An empty URL is returned as is, so `sendRequest` still sees it empty and answers with an
  // error.
  const std::string url = formatUrl(encodeQuerySegment(query), type);
  if (url.empty()) return url;
  // Order: family path, then the builder's parameters, then the request's own search parameters.
  return url + builder_.params() + RequestBuilder::getSearchUrl(request);
}

std::string SearchSession::formatUrlParameters(const std::string& path, bool withSessionToken,
                                               bool afterParameters) const {
  // `afterParameters` is for paths that already contain '?'. Lookout suggest gives base +
  // "suggest?q=caf&access_token=…", while Omni gives base + "suggest/caf?access_token=…".
  std::string url =
      baseUrl_ + path + (afterParameters ? "&" : "?") + "access_token=" + accessToken_;
  if (withSessionToken) url += "&session_token=" + encodeParameterValue(sessionId_);
  return url;
}

std::string SearchSession::formatUrl(const std::string& text, UrlType type) const {
  const bool lookout = apiType_ == ApiType::Lookout;
  switch (apiType_) {
    case ApiType::Geocoding:
      // Geocoding ignores `type`: every kind is base + text + ".json", with no session token.
      return baseUrl_ + text + ".json?access_token=" + accessToken_;
    case ApiType::Omni:
    case ApiType::Autofill:
    case ApiType::Lookout:
      break;
    // Any other family gets an empty URL, which `sendRequest` answers with "Unsupported API type".
    default:
      return "";
  }
  switch (type) {
    // Lookout carries the query as the `q` parameter; Omni and Autofill put it in the path.
    case UrlType::Suggest:
      return lookout ? formatUrlParameters("suggest?q=" + text, true, true)
                     : formatUrlParameters("suggest/" + text, true, false);
    case UrlType::Category:
      // Category requests carry no session token.
      return formatUrlParameters("category/" + text, false, false);
    case UrlType::Reverse:
      if (apiType_ == ApiType::Autofill) {
        // For Autofill, `text` is the JSON query from `reverseQuery`; it goes base64-encoded
        // inside a retrieve path, with the session token.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        return formatUrlParameters(
            "retrieve/fid." + base64Encode(bytes, static_cast<uint32_t>(text.size())) + ".0", true,
            false);
      }
      // For Lookout, `text` is already the "longitude=…&latitude=…" parameter list.
      return lookout ? formatUrlParameters("reverse?" + text, false, true)
                     : formatUrlParameters("reverse/" + text, false, false);
  }
  return "";
}

}  // namespace lumora::search
