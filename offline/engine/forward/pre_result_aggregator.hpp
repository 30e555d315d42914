// Collects pre-results per result kind, keeping the best of each id and, with
// a limit, the best `limit` of each kind. Once a kind holds `limit` records,
// the worst of them is a cut: a record below it can never be kept, so it is
// not stored, and the caller may ask before it computes a record's distance.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "lumora/offline/engine/forward/pre_result.hpp"

namespace search {

class PreResultAggregator {
 public:
  static constexpr size_t kReserve = 1024;

  using PreResult = SearchResult::PreResult;

  PreResultAggregator();

  void Init(uint64_t limit);
  void InitInfinite() { Init(0); }
  // Whether a cut can form: with no limit every record is kept.
  bool Limited() const { return m_limit != 0; }
  // False when no record of this kind with these errors, rank and distance
  // and an id of at least `id` can be kept any more.
  bool MayKeep(Type type, uint8_t errors, uint32_t rank, uint32_t distance, uint32_t id = 0) const {
    const Cut& cut = m_cuts[Index(type)];
    return !cut.set || !(std::make_tuple(cut.worst.errors, rank, cut.worst.distance, cut.worst.id) <
                         std::make_tuple(errors, cut.worst.rank, distance, id));
  }
  void Push(Type type, const PreResult& r);
  // False when no record of this kind with these errors and rank (whatever
  // its distance and id) can be among the kept ones any more.
  bool MayKeep(Type type, uint8_t errors, uint32_t rank) const {
    const Cut& cut = m_cuts[Index(type)];
    return !cut.set || errors < cut.worst.errors ||
           (errors == cut.worst.errors && rank >= cut.worst.rank);
  }
  // Keeps the best record of each id (and the best `limit` with a limit); returns their count.
  size_t Finish(Type type);
  const std::vector<PreResult>& Get(Type type) const { return m_lists[Index(type)]; }

 private:
  static size_t Index(Type type) { return static_cast<size_t>(type); }
  void Reduce(Type type);

  struct Cut {
    bool set = false;
    PreResult worst;  // the `limit`-th best record of distinct ids seen so far
  };

  std::array<std::vector<PreResult>, 3> m_lists;
  std::array<Cut, 3> m_cuts;
  uint64_t m_limit = 0;
  size_t m_reduceAt = kReserve;
};

}  // namespace search
