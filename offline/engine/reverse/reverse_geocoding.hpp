// Reverse geocoding in one tile: the nearest address point with a house
// number within a radius, with its street; else the nearest named street.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lumora/offline/engine/context/search_context.hpp"

namespace search {

class ReverseGeocoding {
 public:
  struct Parameters {
    kvist::Point point;  // x longitude, y latitude
    double radius = 0;   // metres
    uint64_t count = 0;  // not read by Find
  };
  struct Poi {
    uint32_t id = kNoId;
    double distance = -1.0;
    std::string name;
    std::string houseNumber;
    kvist::Point center;
  };
  struct Street {
    uint32_t id = kNoId;
    double distance = -1.0;  // -1: reached through a POI, not measured
    std::string name;
    std::vector<kvist::Point> geometry;
  };
  using Result = std::pair<Poi, Street>;

  explicit ReverseGeocoding(const SearchContext& context) : m_context(context) {}

  // A point off the globe or a radius that is not a finite non-negative
  // number finds nothing.
  Result Find(const Parameters& params);
  void Clear();

 private:
  void FetchPois(const kvist::Rect& rect, const kvist::Point& q);
  void FetchStreets(const kvist::Rect& rect, const kvist::Point& q);

  const SearchContext& m_context;
  std::vector<Poi> m_pois;
  std::vector<Street> m_streets;
};

template <class T>
void SortByDistance(std::vector<T>& items) {
  std::sort(items.begin(), items.end(),
            [](const T& a, const T& b) { return a.distance < b.distance; });
}

// The one-hit result of a reverse answer (the POI, else the street; none when
// nothing was found); the hit scores minus its distance, so nearer answers of
// several tiles rank first.
SearchResult ReverseResultToSearchResult(const ReverseGeocoding::Result& found);

}  // namespace search
