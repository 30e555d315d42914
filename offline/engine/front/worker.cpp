#include "lumora/offline/engine/front/worker.hpp"

#include <map>
#include <vector>

namespace api {
namespace {

constexpr double kPoiDuplicateMetres = 200;
constexpr double kStreetDuplicateMetres = 5000;
constexpr double kErrorPenalty = 1e8;

// Hits of one worker that repeat a key within a distance of an earlier kept
// hit of that key are duplicates.
template <typename Hit>
class EqualFilter {
 public:
  explicit EqualFilter(double distanceMetres) : distance_(distanceMetres) {}

  bool Has(const std::string& key, const Hit& hit) {
    auto [first, last] = seen_.equal_range(key);
    for (auto kept = first; kept != last; ++kept) {
      if (DistanceMetres(hit.center, kept->second.center) < distance_) return true;
    }
    seen_.emplace(key, hit);
    return false;
  }

 private:
  std::multimap<std::string, Hit> seen_;
  double distance_;
};

}  // namespace

Worker::Worker(const std::string& name)
    : name_(vobr::util::CompressMetaInfo::ExtractCountryCode(name)) {}

kvist::Rect TileRectOf(const vobr::util::CompressMetaInfo& meta) {
  return {meta.minLon, meta.minLat, meta.maxLon, meta.maxLat};
}

void Worker::AppendResults(const search::SearchResult& result, Accumulator& accumulator) const {
  EqualFilter<search::SearchResult::Item> poiFilter(kPoiDuplicateMetres);
  EqualFilter<search::SearchResult::Item> streetFilter(kStreetDuplicateMetres);
  const search::SearchContext* context = GetContext();

  auto start = [&](search::Type type, const search::SearchResult::Item& hit) {
    ResultItem item;
    item.id = {name_, type, hit.id};
    item.name = hit.name;
    item.score = hit.score - kErrorPenalty * hit.errors;
    item.center = hit.center;
    return item;
  };
  // One worker's items pass the accumulator together, and parents and
  // entrance are read only for items that may be kept.
  std::vector<Accumulator::Candidate> candidates;
  std::vector<const search::SearchResult::Item*> hits;
  auto add = [&](search::Type type, const search::SearchResult::Item& hit, ResultItem item) {
    candidates.push_back({type, std::move(item), hits.size()});
    hits.push_back(&hit);
  };

  for (const auto& poi : result.pois) {
    const std::string& key = !poi.name.empty() ? poi.name : poi.houseNumber;
    if (!key.empty() && poiFilter.Has(key, poi)) continue;
    ResultItem item = start(search::Type::Poi, poi);
    item.houseNumber = poi.houseNumber;
    item.street = poi.street;
    if (item.name.empty()) item.name = poi.houseNumber + " " + poi.street;
    add(search::Type::Poi, poi, std::move(item));
  }
  for (const auto& street : result.streets) {
    if (!street.name.empty() && streetFilter.Has(street.name, street)) continue;
    add(search::Type::Street, street, start(search::Type::Street, street));
  }
  for (const auto& place : result.places) {
    add(search::Type::Place, place, start(search::Type::Place, place));
  }

  accumulator.Admit(candidates);
  if (context) {
    for (auto& [type, item, hit] : candidates) {
      item.parents = context->GetParents(type, *hits[hit]);
      search::SearchContext::RetrieveInfo info;
      if (context->GetRetrieveInfo(type, hits[hit]->id, info) && (info.flags & 2)) {
        item.entrance = info.entrance;
      }
    }
  }
  // A file rewritten during the search gave some of these bytes; its hits
  // would mix two tiles.
  CheckFiles();
  accumulator.Keep(std::move(candidates));
}

}  // namespace api
