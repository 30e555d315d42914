/*
 * Finds the user records a request names. `collect` runs each text through one index trie in every
 * layer and hands each hit to a `UserRecordsAccumulator`, which drops records outside the
 * requested types, box or distance bound; `take()` then keeps one record per id. `findUserRecords`
 * intersects the name hits with the category hits by id, orders them by distance or by id, and
 * turns each into a match through its own layer. `searchUserRecords` makes one result from each
 * match.
 */
#include "lumora/core/user_records/user_records_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {
namespace {

// The six place-like query kinds all map to Place, so asking for Region also admits Country
// records; the other kinds each map to their own result type.
std::optional<ResultType> allowedResultType(QueryType type) {
  switch (type) {
    case QueryType::Country:
    case QueryType::Region:
    case QueryType::District:
    case QueryType::Place:
    case QueryType::Locality:
    case QueryType::Neighborhood:
      return ResultType::Place;
    case QueryType::Postcode:
      return ResultType::Postcode;
    case QueryType::Street:
      return ResultType::Street;
    case QueryType::Address:
      return ResultType::Address;
    case QueryType::Poi:
      return ResultType::Poi;
    case QueryType::Category:
      return ResultType::Category;
    case QueryType::Brand:
      return ResultType::Brand;
  }
  // Reached only for a value that none of the cases names; the caller then adds nothing to the
  // allowed set.
  return std::nullopt;
}

// A record that the request allows, with the layer it was found in.
struct Accepted {
  // Both pointers point into the layers and are not owned here.
  const UserRecord* record;
  const UserRecordsLayerImpl* layer;
};

// Collects the records it is handed that the request's types, box and
// distance bound allow.
class UserRecordsAccumulator {
 public:
  // An absent or empty types list leaves allowedTypes_ empty, which admits every type. The
  // distance check is armed only when both proximity and urDistanceThreshold are set.
  explicit UserRecordsAccumulator(const SearchOptions& options) : options_(options) {
    for (QueryType type : options.types.value_or(std::vector<QueryType>{})) {
      if (auto allowed = allowedResultType(type)) allowedTypes_.insert(*allowed);
    }
    if (options.proximity && options.urDistanceThreshold) {
      nearby_.emplace(options.proximity->y);
      thresholdSq_ = *options.urDistanceThreshold * *options.urDistanceThreshold;
    }
  }

  // Called once per hit, so a record reached through several texts is pushed once each time;
  // take() removes the repeats.
  void operator()(const UserRecordsLayerImpl& layer, const UserRecord& record) {
    if (allowed(record)) accepted_.push_back({&record, &layer});
  }

  // One record per id, in the order handed in; of records sharing an id,
  // the first handed in (the highest layer's) stays. Ids are grouped by
  // their hashes, so only ids of one hash are compared as texts.
  std::vector<Accepted> take() && {
    const size_t count = accepted_.size();
    // Pairs of (hash of id, position in accepted_), so the original order can be recovered after
    // sorting.
    std::vector<std::pair<size_t, uint32_t>> byHash(count);
    for (size_t i = 0; i < count; ++i)
      byHash[i] = {std::hash<std::string_view>()(accepted_[i].record->id),
                   static_cast<uint32_t>(i)};
    // Pairs compare by hash, then by position, so in each group of equal hashes the earliest
    // record handed in comes first.
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> repeated(count);
    // Each pass covers one run of equal hashes, [begin, end); the inner loop leaves end at the
    // next run. For example, ids a, b, a at positions 0, 1, 2 put 0 and 2 in one run; 2 matches 0,
    // so repeated[2] is set and the output is 0, 1.
    for (size_t begin = 0, end = 0; begin < count; begin = end) {
      for (end = begin + 1; end < count && byHash[end].first == byHash[begin].first; ++end) {
        const std::string& id = accepted_[byHash[end].second].record->id;
        for (size_t earlier = begin; earlier < end; ++earlier) {
          if (accepted_[byHash[earlier].second].record->id == id) {
            repeated[byHash[end].second] = true;
            break;
          }
        }
      }
    }
    // Walking accepted_ by position keeps the order the records were handed in.
    std::vector<Accepted> unique;
    unique.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (!repeated[i]) unique.push_back(accepted_[i]);
    }
    return unique;
  }

 private:
  // A record whose type is Unknown passes any type filter, and a record without a centre passes
  // both the box and the distance checks.
  bool allowed(const UserRecord& record) const {
    // The type lies apart from the other fields read here: read only when
    // the request names types.
    if (!allowedTypes_.empty() && record.fromType != ResultType::Unknown &&
        !allowedTypes_.count(record.fromType))
      return false;
    if (!record.center) return true;
    const Point& c = *record.center;
    if (options_.bbox) {
      const LonLatBBox& box = *options_.bbox;
      // The box edges are inclusive, with x tested against longitude bounds and y against latitude
      // bounds.
      if (!(box.min.x <= c.x && c.x <= box.max.x && box.min.y <= c.y && c.y <= box.max.y))
        return false;
    }
    // squareDistanceKm times 1e6 gives square metres, so the threshold is compared in metres. For
    // example, a threshold of 500 gives 250000; a record 0.4 km away gives 0.16 × 1e6 = 160000 and
    // is kept.
    return !(nearby_ &&
             nearby_->squareDistanceKm(c, *options_.proximity) * 1000000.0 > thresholdSq_);
  }

  std::vector<Accepted> accepted_;
  std::set<ResultType> allowedTypes_;
  // Held by reference, so the accumulator must not outlive the options it was built from.
  const SearchOptions& options_;
  std::optional<PreciseNearbyDistance> nearby_;
  double thresholdSq_ = 0;
};

using WordIndex = const UserRecordsLayerImpl::RecordTrie& (UserRecordsLayerImpl::*)() const;

// The records under every word of each text, in each layer's `index`, handed
// to a fresh accumulator.
std::vector<Accepted> collect(const UserRecordsLayersMatcher& matcher,
                              std::span<const std::string> texts, bool lastWordIsPrefix,
                              WordIndex index, const SearchOptions& options) {
  // Texts form the outer loop and layers the inner one, so for a repeated id take() keeps the hit
  // from the first text that found it, in the first layer listed.
  UserRecordsAccumulator accumulator(options);
  for (const auto& text : texts) {
    for (const auto& layer : matcher.layers()) {
      // Calls the member-function pointer to pick either the name trie or the category trie of
      // this layer.
      for (const auto& found : ((*layer).*index)().findByWords(text, lastWordIsPrefix))
        accumulator(*layer, *found.record);
    }
  }
  return std::move(accumulator).take();
}

bool byId(const Accepted& a, const Accepted& b) {
  return a.record->id < b.record->id;
}

// Keeps the records of `found` whose id `filed` also holds; both ordered by id.
void intersect(std::vector<Accepted>& found, const std::vector<Accepted>& filed) {
  // A single forward pass: theirs never moves back, so the cost is linear in both sizes. For
  // example, found a, c, d and filed a, b, d keep a and d.
  auto theirs = filed.begin();
  std::erase_if(found, [&](const Accepted& mine) {
    while (theirs != filed.end() && theirs->record->id < mine.record->id)
      ++theirs;
    return theirs == filed.end() || theirs->record->id != mine.record->id;
  });
}

// Records without a centre first, then the nearest first, then by id; a
// distance that is not a number sorts after every real one.
void sortByDistance(std::vector<Accepted>& found, const Point& origin) {
  // Records with no centre get a key of minus infinity, so they sort first.
  const PreciseNearbyDistance distance(origin.y);
  std::vector<std::pair<double, Accepted>> keyed;
  keyed.reserve(found.size());
  for (const Accepted& accepted : found) {
    const auto& center = accepted.record->center;
    const double key = center ? distance.squareDistanceKm(origin, *center)
                              : -std::numeric_limits<double>::infinity();
    // NaN would break the strict weak ordering std::sort needs, so it is mapped to plus infinity.
    // Equal keys fall back to ordering by id.
    keyed.emplace_back(std::isnan(key) ? std::numeric_limits<double>::infinity() : key, accepted);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : byId(a.second, b.second);
  });
  // keyed has exactly found's size, so the sorted records overwrite found in place.
  for (size_t i = 0; i < keyed.size(); ++i)
    found[i] = keyed[i].second;
}

// The result carries the single type UserRecord; an address is set only when the record has one.
FinalResult toResult(const UserRecordMatch& found) {
  const UserRecord& record = *found.record;
  FinalResult result;
  result.id = record.id;
  result.types = {ResultType::UserRecord};
  result.center = record.center;
  result.layer = found.layerName;
  result.userRecordPriority = found.priority;
  result.setName(record.name);
  if (record.address) result.setAddress(*record.address);
  return result;
}

}  // namespace

std::vector<UserRecordMatch> findUserRecords(const UserRecordsLayersMatcher& matcher,
                                             const std::vector<std::string>& categories,
                                             const std::string& normalizedQuery,
                                             const RequestOptions& request) {
  const SearchOptions& options = request.options;
  // Left empty means neither search ran; an empty vector means a search ran and found nothing. The
  // first case returns {} below.
  std::optional<std::vector<Accepted>> found;
  if (!normalizedQuery.empty()) {
    // The query is not empty here, so back() is valid. For example, "caf" is searched as a prefix
    // and "cafe " as whole words.
    const bool lastWordIsPrefix = normalizedQuery.back() != ' ';
    // A one-element span over the query, so the name search and the category search share the same
    // `collect`.
    found = collect(matcher, {&normalizedQuery, 1}, lastWordIsPrefix,
                    &UserRecordsLayerImpl::nameIndex, options);
  }
  if (!categories.empty()) {
    // Categories are matched as whole words, never as prefixes.
    auto filed = collect(matcher, categories, false, &UserRecordsLayerImpl::categoryIndex, options);
    if (found) {
      // intersect needs both lists ordered by id; take() has already made the ids unique in each
      // list.
      std::sort(found->begin(), found->end(), byId);
      std::sort(filed.begin(), filed.end(), byId);
      intersect(*found, filed);
    } else {
      found = std::move(filed);
    }
  }
  if (!found) return {};
  // Ids are unique here, so the order is total.
  if (options.proximity) {
    sortByDistance(*found, *options.proximity);
  } else {
    // Without a proximity point, the records are ordered by id alone.
    std::sort(found->begin(), found->end(), byId);
  }
  std::vector<UserRecordMatch> records;
  records.reserve(found->size());
  for (const Accepted& accepted : *found)
    records.push_back(accepted.layer->handle(accepted.record));
  return records;
}

ResultsSet searchUserRecords(const UserRecordsLayersMatcher& matcher,
                             const std::vector<std::string>& categories,
                             const std::string& normalizedQuery, const RequestOptions& request) {
  ResultsSet results;
  // One result per match, in the order findUserRecords returns them.
  for (const auto& found : findUserRecords(matcher, categories, normalizedQuery, request))
    results.results.push_back(toResult(found));
  return results;
}

}  // namespace lumora::search
