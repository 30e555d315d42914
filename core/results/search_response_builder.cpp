#include "core/results/search_response_builder.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "core/results/first_name.hpp"
#include "model/geo_utils.hpp"
#include "text/affixes.hpp"

namespace lumora::search {
namespace {

// Beyond this many square kilometres (200 km) the flat approximation gives way
// to the great circle.
constexpr double kFlatDistanceLimitKm2 = 40000.0;
// Closer than this on both axes, in degrees, two user-record results of one
// name are the same place.
constexpr double kSamePlaceDegrees = 1e-6;
// Results made ahead leave room for this many server results after them.
constexpr size_t kServerResultsRoom = 16;

bool isUserRecordResult(const std::vector<ResultType>& types) {
  return types.size() == 1 && types.front() == ResultType::UserRecord;
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

template <typename T>
std::optional<std::vector<T>> nonEmpty(std::vector<T> list) {
  if (list.empty()) return std::nullopt;
  return list;
}

std::optional<double> distanceFrom(const std::optional<Point>& reference,
                                   const std::optional<Point>& center) {
  if (!reference || !center) return std::nullopt;
  const double squareKm = PreciseNearbyDistance(reference->y).squareDistanceKm(*center, *reference);
  if (squareKm > kFlatDistanceLimitKm2) return distanceOnEarth(*center, *reference);
  return std::sqrt(squareKm) * 1000.0;
}

SearchResult toSearchResult(FinalResult parsed, const std::optional<Point>& reference,
                            uint32_t index) {
  SearchResult result;
  result.id = std::move(parsed.id);
  result.types = parsed.types;
  const auto& address = parsed.address;
  if (!address.houseNumber.empty() || !address.streets.empty() || !address.context.empty())
    result.addresses.emplace();
  const auto languageCount = static_cast<int32_t>(parsed.languages.size());
  for (int32_t i = 0; i < languageCount; ++i) {
    result.names.push_back(parsed.getName(i));
    if (result.addresses) result.addresses->push_back(parsed.getAddress(i));
  }
  result.descrAddress = nonEmpty(std::move(parsed.descrAddress));
  result.matchingName = nonEmpty(std::move(parsed.matchingName));
  result.fullAddress = nonEmpty(std::move(parsed.address.fullAddress));

  // The default language goes first; only it and the first trade places.
  const int32_t defaultLanguage = parsed.getDefLangIndex();
  result.languages = std::move(parsed.languages);
  if (defaultLanguage > 0) {
    std::swap(result.languages[0], result.languages[defaultLanguage]);
    std::swap(result.names[0], result.names[defaultLanguage]);
    if (result.addresses) std::swap((*result.addresses)[0], (*result.addresses)[defaultLanguage]);
  }

  result.center = parsed.center;
  result.accuracy = parsed.accuracy;
  result.routablePoints = nonEmpty(std::move(parsed.routablePoints));
  result.action = std::move(parsed.action);
  result.categories = nonEmpty(std::move(parsed.categories));
  result.icon = nonEmpty(std::move(parsed.icon));
  result.layer = nonEmpty(std::move(parsed.layer));
  result.userRecordPriority = parsed.userRecordPriority;
  result.metadata = std::move(parsed.metadata);
  result.externalIDs = std::move(parsed.externalIDs);
  if (!isUserRecordResult(result.types)) result.serverIndex = index;
  result.eta = parsed.eta;
  result.distance = parsed.distance ? parsed.distance : distanceFrom(reference, result.center);
  return result;
}

// Fills a new result with a found record's: what a user-record result of the
// record's name, address and centre becomes.
void fillRecordResult(SearchResult& result, const UserRecordMatch& found,
                      const std::optional<Point>& reference) {
  const UserRecord& record = *found.record;
  result.id = record.id;
  result.types = {ResultType::UserRecord};
  result.names.push_back(record.name);
  SearchAddress& address = result.addresses.emplace().emplace_back();
  if (record.address) {
    address = *record.address;
    if (address.houseNumber && address.houseNumber->empty()) address.houseNumber.reset();
  }
  if (!address.street) address.street.emplace();
  result.languages.emplace_back("def");
  result.center = record.center;
  result.layer = nonEmpty(found.layerName);
  result.userRecordPriority = found.priority;
  result.distance = distanceFrom(reference, result.center);
  result.userRecordID = record.id;
}

// Turns a server result into the result of the record it stands for.
void markAsUserRecord(SearchResult& result, const UserRecordMatch& match) {
  result.userRecordID = match.record->id;
  result.layer = match.layerName;
  result.userRecordPriority = match.priority;
  if (!match.record->name.empty()) {
    if (result.names.empty()) {
      result.names.push_back(match.record->name);
    } else {
      result.names.front() = match.record->name;
    }
  }
  result.types = {ResultType::UserRecord};
}

}  // namespace

const std::string& SearchResponseBuilder::UserEntry::name() const {
  return result ? firstName(*result) : found->record->name;
}

bool SearchResponseBuilder::UserEntry::samePlace(const UserEntry& other) const {
  const Point a = center().value_or(Point{});
  const Point b = other.center().value_or(Point{});
  return std::abs(a.x - b.x) < kSamePlaceDegrees && std::abs(a.y - b.y) < kSamePlaceDegrees &&
         name() == other.name();
}

SearchResponseBuilder::SearchResponseBuilder(RequestOptions request, Expected<ResultsSet> parsed,
                                             ResultsSet userRecords)
    : request_(std::move(request)) {
  if (!parsed) {
    results_ = makeError(std::move(parsed).error());
    return;
  }
  const std::optional<Point>& reference = request_.options.origin;
  responseUUID_ = std::move(parsed->responseUUID);
  auto& server = *results_;
  server.reserve(parsed->results.size());
  for (auto& result : parsed->results)
    server.push_back(
        toSearchResult(std::move(result), reference, static_cast<uint32_t>(server.size())));
  userResults_.reserve(userRecords.results.size());
  for (auto& record : userRecords.results) {
    auto& entry = userResults_.emplace_back();
    entry.result = std::make_unique<SearchResult>(toSearchResult(std::move(record), reference, 0));
    entry.result->userRecordID = entry.result->id;
  }
}

void SearchResponseBuilder::addUserRecords(std::vector<UserRecordMatch> found) {
  addUserRecords(PreparedUserRecords{std::move(found), {}, {}, std::nullopt, std::nullopt});
}

void SearchResponseBuilder::addUserRecords(PreparedUserRecords prepared) {
  if (!results_) return;
  // Moving the lists keeps their elements where they are.
  auto& added = foundRecords_.emplace_back(std::move(prepared));
  // A result made ahead holds a distance from the origin it was made for.
  const bool reusable = !added.resultOf.empty() && added.origin == request_.options.origin;
  userResults_.reserve(userResults_.size() + added.found.size());
  for (size_t i = 0; i < added.found.size(); ++i) {
    auto& entry = userResults_.emplace_back();
    entry.found = &added.found[i];
    if (reusable && added.resultOf[i] != PreparedUserRecords::kNotMade)
      entry.prepared = &added.results[added.resultOf[i]];
  }
}

PreparedUserRecords SearchResponseBuilder::prepareUserRecords(const RequestOptions& request,
                                                              std::vector<UserRecordMatch> found,
                                                              std::optional<uint32_t> limit) {
  PreparedUserRecords prepared{std::move(found), {}, {}, limit, request.options.origin};
  std::vector<UserEntry> entries(prepared.found.size());
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].found = &prepared.found[i];
  orderUserResults(entries);
  const size_t count = limit ? std::min<size_t>(entries.size(), *limit) : entries.size();
  const size_t room =
      limit ? std::min<size_t>(*limit - count, kServerResultsRoom) : kServerResultsRoom;
  prepared.results.reserve(count + room);
  prepared.resultOf.assign(prepared.found.size(), PreparedUserRecords::kNotMade);
  for (size_t i = 0; i < count; ++i) {
    fillRecordResult(prepared.results.emplace_back(), *entries[i].found, prepared.origin);
    prepared.resultOf[entries[i].found - prepared.found.data()] = static_cast<uint32_t>(i);
  }
  return prepared;
}

bool SearchResponseBuilder::onlyPrepared() const {
  return foundRecords_.size() == 1 && !foundRecords_.front().resultOf.empty() &&
         userResults_.size() == foundRecords_.front().found.size() &&
         foundRecords_.front().origin == request_.options.origin;
}

void SearchResponseBuilder::patchGeocodingV5Results() {
  if (!results_) return;
  for (auto& result : *results_) {
    if (result.types != std::vector<ResultType>{ResultType::Address} || !result.addresses) continue;
    const size_t count = std::min(result.names.size(), result.addresses->size());
    for (size_t i = 0; i < count; ++i) {
      const auto& houseNumber = (*result.addresses)[i].houseNumber;
      if (!houseNumber) continue;
      std::string& name = result.names[i];
      if (!result.fullAddress || strings::startsWith(*result.fullAddress, *houseNumber)) {
        name = *houseNumber + " " + name;
      } else {
        name += " " + *houseNumber;
      }
    }
  }
}

void SearchResponseBuilder::matchWithUserRecords(const UserRecordFinder& findMatch) {
  if (!results_) return;
  // Ordered, so that results which replace nothing are appended in id order.
  std::map<std::string, SearchResult> matched;
  std::vector<SearchResult> unmatched;
  for (auto& result : *results_) {
    const auto match = findMatch(result);
    if (!match.record) {
      unmatched.push_back(std::move(result));
      continue;
    }
    markAsUserRecord(result, match);
    const std::string& recordName = match.record->name;
    auto [entry, inserted] = matched.try_emplace(match.record->id);
    if (inserted || firstName(result) == recordName) entry->second = std::move(result);
  }
  *results_ = std::move(unmatched);

  for (auto& entry : matched) {
    const std::string& id = entry.first;
    auto same = std::find_if(userResults_.begin(), userResults_.end(),
                             [&](const UserEntry& user) { return user.id() == id; });
    if (same == userResults_.end()) same = userResults_.emplace(same);
    same->found = nullptr;
    same->prepared = nullptr;
    same->result = std::make_unique<SearchResult>(std::move(entry.second));
  }

  // The prepared results are already in the order that ordering gives.
  matchedNone_ = matched.empty() && onlyPrepared();
  if (!matchedNone_) orderUserResults(userResults_);
}

void SearchResponseBuilder::orderUserResults(std::vector<UserEntry>& entries) {
  // Sorted as (priority, position) keys, which keep equal priorities in list
  // order and compare without reaching into the records.
  std::vector<std::pair<int64_t, uint32_t>> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    keys[i] = {-int64_t{entries[i].priority()}, static_cast<uint32_t>(i)};
  if (!std::is_sorted(keys.begin(), keys.end())) {
    std::sort(keys.begin(), keys.end());
    std::vector<UserEntry> ordered;
    ordered.reserve(entries.size());
    for (const auto& key : keys)
      ordered.push_back(std::move(entries[key.second]));
    entries = std::move(ordered);
  }
  dropNearDuplicates(entries);
}

void SearchResponseBuilder::dropNearDuplicates(std::vector<UserEntry>& entries) {
  // Only results of one name can be alike, so each name's results are
  // compared among themselves: grouped by the name's hash, in list order.
  const size_t count = entries.size();
  std::vector<std::pair<size_t, size_t>> byName(count);
  for (size_t i = 0; i < count; ++i)
    byName[i] = {std::hash<std::string_view>()(entries[i].name()), i};
  std::sort(byName.begin(), byName.end());
  std::vector<bool> dropped(count);
  for (size_t begin = 0, end = 0; begin < count; begin = end) {
    for (end = begin + 1; end < count && byName[end].first == byName[begin].first; ++end) {
      const UserEntry& later = entries[byName[end].second];
      for (size_t earlier = begin; earlier < end; ++earlier) {
        const size_t at = byName[earlier].second;
        if (!dropped[at] && entries[at].samePlace(later)) {
          dropped[byName[end].second] = true;
          break;
        }
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (dropped[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

SearchResponse SearchResponseBuilder::build(std::optional<uint32_t> limit) {
  SearchResponse response;
  response.request = std::move(request_);
  response.responseUUID = std::move(responseUUID_);
  if (!results_) {
    response.results = makeError(std::move(results_).error());
    return response;
  }
  auto& list = *response.results;
  if (matchedNone_ && foundRecords_.front().limit == limit) {
    // The prepared results, then the server's up to the limit.
    list = std::move(foundRecords_.front().results);
    for (auto& result : *results_) {
      if (limit && list.size() >= *limit) break;
      list.push_back(std::move(result));
    }
    return response;
  }
  if (matchedNone_) orderUserResults(userResults_);
  // Only what reaches the response becomes a result.
  size_t count = userResults_.size() + results_->size();
  if (limit) count = std::min<size_t>(count, *limit);
  list.reserve(count);
  for (auto& entry : userResults_) {
    if (list.size() == count) return response;
    if (entry.result) {
      list.push_back(std::move(*entry.result));
    } else if (entry.prepared) {
      list.push_back(std::move(*entry.prepared));
    } else {
      fillRecordResult(list.emplace_back(), *entry.found, response.request.options.origin);
    }
  }
  for (auto& result : *results_) {
    if (list.size() == count) return response;
    list.push_back(std::move(result));
  }
  return response;
}

}  // namespace lumora::search
