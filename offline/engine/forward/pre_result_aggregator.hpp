// Collects pre-results per result kind, keeping the best of each id and, with
// a limit, the best `limit` of each kind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "offline/engine/forward/pre_result.hpp"

namespace search {

class PreResultAggregator {
 public:
  static constexpr size_t kReserve = 1024;

  using PreResult = SearchResult::PreResult;

  PreResultAggregator();

  void Init(uint64_t limit);
  void InitInfinite() { Init(0); }
  void Push(Type type, const PreResult& r);
  // Keeps the best record of each id (and the best `limit` with a limit); returns their count.
  size_t Finish(Type type);
  const std::vector<PreResult>& Get(Type type) const { return m_lists[Index(type)]; }

 private:
  static size_t Index(Type type) { return static_cast<size_t>(type); }
  void Reduce(std::vector<PreResult>& list) const;

  std::array<std::vector<PreResult>, 3> m_lists;
  uint64_t m_limit = 0;
};

}  // namespace search
