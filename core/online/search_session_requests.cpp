// The session's single requests: a suggestion's follow-up, several
// follow-ups at once, and reverse geocoding.
#include <nlohmann/json.hpp>

#include "lumora/core/online/action_url.hpp"
#include "lumora/core/online/search_session.hpp"
#include "lumora/core/online/session_answers.hpp"
#include "lumora/core/results/search_response_builder.hpp"
#include "lumora/model/text_forms.hpp"

namespace lumora::search {
namespace {

// No limit is passed to `build`, so every parsed result is kept; the extra argument is an empty
// results set.
SearchResponse respond(const RequestOptions& request, Expected<ResultsSet> parsed) {
  return SearchResponseBuilder(request, std::move(parsed), ResultsSet{}).build();
}

// Lookout gets longitude and latitude with six decimals, Autofill gets a JSON query string, and
// every other family gets the point's string form.
std::string reverseQuery(ApiType family, const ReverseGeoOptions& options) {
  const std::string point = toString(options.point);
  if (family == ApiType::Lookout) {
    return "longitude=" + formatDouble6(options.point.x) +
           "&latitude=" + formatDouble6(options.point.y);
  }
  if (family != ApiType::Autofill) return point;
  std::string types;
  // Joined with commas and no trailing comma; no types gives an empty string.
  for (const auto& type : options.types.value_or(std::vector<QueryType>{})) {
    if (!types.empty()) types += ',';
    types += queryType2string(type);
  }
  const auto& languages = options.language;
  nlohmann::ordered_json query;
  query["types"] = types;
  query["query"] = point;
  // Only the first language is used, and an empty string when none is given.
  query["language"] = languages && !languages->empty() ? languages->front() : "";
  query["mode"] = "reverse";
  // Compact output; invalid UTF-8 is replaced rather than making the dump throw.
  return query.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The path is the endpoint, plus "/" and the action path when that is non-empty or the family is
// Lookout. Lookout with an empty action path therefore ends in "/".
void SearchSession::retrieve(std::weak_ptr<SearchSession>, uint64_t requestId,
                             RequestOptions request, SuggestAction action,
                             SearchCallback callback) {
  const bool lookout = apiType_ == ApiType::Lookout;
  std::string path = action.endpoint;
  if (lookout || !action.path.empty()) path += "/" + action.path;
  auto encodedPath = encodeActionPath(path);
  if (!encodedPath) {
    // Answers synchronously and registers nothing, so this id cannot be cancelled.
    callback(respond(request, makeError(InternalError{"Bad next request"})));
    return;
  }
  std::string url = formatUrlParameters(*encodedPath, true, false);
  // Lookout never appends the action's query.
  if (!lookout && action.query) url += encodeActionQuery(*action.query);
  // Only a non-Lookout "suggest" endpoint is parsed as a suggest response.
  const bool suggestion = !lookout && action.endpoint == "suggest";
  const uint64_t httpRequestId = sendRequest(
      url, std::move(action.body),
      [family = apiType_, suggestion, request = std::move(request),
       callback = std::move(callback)](Expected<std::string> answer) {
        callback(respond(request, parseActionAnswer(family, suggestion, std::move(answer))));
      });
  // Registered only after sending; the HTTP id is 0 when the request was refused.
  registry_->add(requestId, httpRequestId);
}

void SearchSession::retrieveBucket(std::weak_ptr<SearchSession>, uint64_t requestId,
                                   RequestOptions request,
                                   const std::vector<SuggestAction>& actions,
                                   BucketCallback callback) {
  // Joins the actions' bodies into a JSON array and skips actions without a body: bodies A, none,
  // B give "[A,B]", and no bodies give "[]".
  std::vector<uint8_t> body{'['};
  bool first = true;
  for (const auto& action : actions) {
    if (!action.body) continue;
    if (!first) body.push_back(',');
    body.insert(body.end(), action.body->begin(), action.body->end());
    first = false;
  }
  body.push_back(']');
  const uint64_t httpRequestId = sendRequest(
      formatUrlParameters("retrieve/multi", true, false), std::move(body),
      [request = std::move(request), callback = std::move(callback)](Expected<std::string> answer) {
        // Always parsed as Omni results, whatever the session's family.
        auto parsed = parseActionAnswer(ApiType::Omni, false, std::move(answer));
        InternalIds ids;
        // Internal ids are filled only from a successful parse; otherwise they stay empty.
        if (parsed) ids = parsed->getInternalIDs();
        callback(respond(request, std::move(parsed)), std::move(ids));
      });
  registry_->add(requestId, httpRequestId);
}

void SearchSession::reverseGeocoding(uint64_t requestId, ReverseGeoOptions options,
                                     SearchCallback callback) {
  // The same string forms both the URL text and the response's `query`.
  std::string query = reverseQuery(apiType_, options);
  const std::string url = formatUrl(query, UrlType::Reverse);
  RequestOptions request;
  request.query = std::move(query);
  request.endpoint = "reverse";
  request.options.proximity = options.point;
  request.options.origin = options.point;
  request.options.countries = std::move(options.countries);
  request.options.language = std::move(options.language);
  request.options.limit = options.limit;
  request.options.types = std::move(options.types);
  // Builder parameters are appended only to a non-empty URL, so an unknown family still reaches
  // `sendRequest` with an empty URL.
  const uint64_t httpRequestId =
      sendRequest(url.empty() ? url : url + builder_.params(), builder_.body(),
                  [family = apiType_, request = std::move(request),
                   callback = std::move(callback)](Expected<std::string> answer) {
                    callback(respond(request, parseReverseAnswer(family, std::move(answer))));
                  });
  registry_->add(requestId, httpRequestId);
}

}  // namespace lumora::search
