#include "core/user_records/user_records_search.hpp"

#include <optional>
#include <set>
#include <span>

#include "model/geo_utils.hpp"

namespace lumora::search {
namespace {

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
  return std::nullopt;
}

// Collects the records it is handed that the request's types, box and
// distance bound allow, and turns them into user-record results.
class UserRecordsAccumulator {
 public:
  explicit UserRecordsAccumulator(const SearchOptions& options) : options_(options) {
    for (QueryType type : options.types.value_or(std::vector<QueryType>{})) {
      if (auto allowed = allowedResultType(type)) allowedTypes_.insert(*allowed);
    }
    if (options.proximity && options.urDistanceThreshold) {
      nearby_.emplace(options.proximity->y);
      thresholdSq_ = *options.urDistanceThreshold * *options.urDistanceThreshold;
    }
  }

  void operator()(const UserRecordsLayerImpl& layer, const UserRecord& record) {
    if (allowed(record)) accepted_.push_back({&record, &layer});
  }

  // One result per id, ordered by id; of records sharing an id, the first
  // handed in (the highest layer's) stays. Results are made only for those.
  ResultsSet take() && {
    std::stable_sort(accepted_.begin(), accepted_.end(), [](const Accepted& a, const Accepted& b) {
      return a.record->id < b.record->id;
    });
    ResultsSet results;
    for (size_t i = 0; i < accepted_.size(); ++i) {
      if (i > 0 && accepted_[i].record->id == accepted_[i - 1].record->id) continue;
      results.results.push_back(toResult(*accepted_[i].record, *accepted_[i].layer));
    }
    return results;
  }

 private:
  struct Accepted {
    const UserRecord* record;
    const UserRecordsLayerImpl* layer;
  };

  bool allowed(const UserRecord& record) const {
    if (record.fromType != ResultType::Unknown && !allowedTypes_.empty() &&
        !allowedTypes_.count(record.fromType))
      return false;
    if (!record.center) return true;
    const Point& c = *record.center;
    if (options_.bbox) {
      const LonLatBBox& box = *options_.bbox;
      if (!(box.min.x <= c.x && c.x <= box.max.x && box.min.y <= c.y && c.y <= box.max.y))
        return false;
    }
    return !(nearby_ &&
             nearby_->squareDistanceKm(c, *options_.proximity) * 1000000.0 > thresholdSq_);
  }

  static FinalResult toResult(const UserRecord& record, const UserRecordsLayerImpl& layer) {
    FinalResult result;
    result.id = record.id;
    result.types = {ResultType::UserRecord};
    result.center = record.center;
    result.layer = layer.name();
    result.userRecordPriority = layer.priority();
    result.setName(record.name);
    if (record.address) result.setAddress(*record.address);
    return result;
  }

  std::vector<Accepted> accepted_;
  std::set<ResultType> allowedTypes_;
  const SearchOptions& options_;
  std::optional<PreciseNearbyDistance> nearby_;
  double thresholdSq_ = 0;
};

using WordIndex = const UserRecordsLayerImpl::RecordTrie& (UserRecordsLayerImpl::*)() const;

// The records under every word of each text, in each layer's `index`, handed
// to a fresh accumulator.
ResultsSet collect(const UserRecordsLayersMatcher& matcher, std::span<const std::string> texts,
                   bool lastWordIsPrefix, WordIndex index, const SearchOptions& options) {
  UserRecordsAccumulator accumulator(options);
  for (const auto& text : texts) {
    for (const auto& layer : matcher.layers()) {
      for (const auto& found : ((*layer).*index)().findByWords(text, lastWordIsPrefix))
        accumulator(*layer, *found.record);
    }
  }
  return std::move(accumulator).take();
}

}  // namespace

ResultsSet searchUserRecords(const UserRecordsLayersMatcher& matcher,
                             const std::vector<std::string>& categories,
                             const std::string& normalizedQuery, const RequestOptions& request) {
  const SearchOptions& options = request.options;
  std::optional<ResultsSet> found;
  if (!normalizedQuery.empty()) {
    const bool lastWordIsPrefix = normalizedQuery.back() != ' ';
    found = collect(matcher, {&normalizedQuery, 1}, lastWordIsPrefix,
                    &UserRecordsLayerImpl::nameIndex, options);
  }
  if (!categories.empty()) {
    ResultsSet filed =
        collect(matcher, categories, false, &UserRecordsLayerImpl::categoryIndex, options);
    if (found) {
      found->intersect(filed);
    } else {
      found = std::move(filed);
    }
  }
  if (!found) return {};
  if (options.proximity) found->sortByDistance(*options.proximity);
  return std::move(*found);
}

}  // namespace lumora::search
