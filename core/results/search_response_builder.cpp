#include "core/results/search_response_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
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

bool samePlace(const SearchResult& a, const SearchResult& b) {
  const Point pa = a.center.value_or(Point{});
  const Point pb = b.center.value_or(Point{});
  return std::abs(pa.x - pb.x) < kSamePlaceDegrees && std::abs(pa.y - pb.y) < kSamePlaceDegrees &&
         firstName(a) == firstName(b);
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
    userResults_.push_back(toSearchResult(std::move(record), reference, 0));
    userResults_.back().userRecordID = userResults_.back().id;
  }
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
    SearchResult& result = entry.second;
    auto same = std::find_if(userResults_.begin(), userResults_.end(),
                             [&](const SearchResult& user) { return user.id == id; });
    if (same != userResults_.end()) {
      *same = std::move(result);
    } else {
      userResults_.push_back(std::move(result));
    }
  }

  std::stable_sort(userResults_.begin(), userResults_.end(),
                   [](const SearchResult& a, const SearchResult& b) {
                     return a.userRecordPriority > b.userRecordPriority;
                   });
  std::vector<SearchResult> kept;
  kept.reserve(userResults_.size());
  for (auto& result : userResults_) {
    if (std::none_of(kept.begin(), kept.end(),
                     [&](const SearchResult& earlier) { return samePlace(earlier, result); }))
      kept.push_back(std::move(result));
  }
  userResults_ = std::move(kept);
}

SearchResponse SearchResponseBuilder::build() {
  SearchResponse response;
  response.request = std::move(request_);
  response.responseUUID = std::move(responseUUID_);
  if (!results_) {
    response.results = makeError(std::move(results_).error());
    return response;
  }
  auto& list = *response.results;
  list = std::move(userResults_);
  list.insert(list.end(), std::make_move_iterator(results_->begin()),
              std::make_move_iterator(results_->end()));
  return response;
}

}  // namespace lumora::search
