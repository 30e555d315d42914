// Object kinds and the hit records that searches of one tile hand back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/offline/storage/geo/point_rect.hpp"

namespace search {

// Id of no object, in every section of a tile.
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

enum class Type : uint8_t { Poi = 0, Street = 1, Place = 2 };

struct SearchResult {
  struct Item {
    uint32_t id = 0;
    kvist::Point center;
    std::string name;
    double distance = 0;  // metres
    double score = 0;     // higher is better
    uint8_t errors = 0;
    uint32_t place = kNoId;  // the place matched with the hit
  };
  struct Poi : Item {
    std::string houseNumber;
    std::string street;
  };
  struct Street : Item {};
  struct Place : Item {};
  // A candidate as the forward search hands it to the aggregator (forward/pre_result.hpp).
  struct PreResult;
  // Walks the three lists as one sequence (forward/result_iterator.hpp).
  class Iterator;

  void Clear() {
    pois.clear();
    streets.clear();
    places.clear();
    interrupted = false;
  }

  std::vector<Poi> pois;
  std::vector<Street> streets;
  std::vector<Place> places;
  kvist::Point center;
  bool interrupted = false;
};

}  // namespace search
