// The record the forward search keeps per candidate before ranking, with the
// two orders the aggregator sorts by.
#pragma once

#include <cstdint>
#include <tuple>

#include "lumora/offline/engine/context/search_result.hpp"

namespace search {

struct SearchResult::PreResult {
  uint32_t id = 0;
  uint32_t rank = 0;
  uint32_t distance = kNoId;
  uint32_t place = kNoId;
  uint8_t errors = 0;
  int8_t houseNumberToken = -1;

  // Per id the best first: fewer errors, higher rank, nearer.
  friend bool operator<(const PreResult& a, const PreResult& b) {
    return std::make_tuple(a.id, a.errors, b.rank, a.distance, a.place, a.houseNumberToken) <
           std::make_tuple(b.id, b.errors, a.rank, b.distance, b.place, b.houseNumberToken);
  }
  // The best of a kind first; ties fall back to the id so that cuts are deterministic.
  static bool Compare(const PreResult& a, const PreResult& b) {
    return std::make_tuple(a.errors, b.rank, a.distance, a.id) <
           std::make_tuple(b.errors, a.rank, b.distance, b.id);
  }
};

}  // namespace search
