#include "lumora/offline/engine/forward/pre_result_aggregator.hpp"

#include <algorithm>

namespace search {

PreResultAggregator::PreResultAggregator() {
  for (auto& list : m_lists)
    list.reserve(kReserve);
}

void PreResultAggregator::Init(uint64_t limit) {
  for (auto& list : m_lists)
    list.clear();
  m_cuts = {};
  m_limit = limit;
  // Reduced early and often, the cut forms after a few records and rises fast.
  m_reduceAt =
      limit == 0 ? kReserve : static_cast<size_t>(std::clamp<uint64_t>(4 * limit, 64, kReserve));
}

void PreResultAggregator::Reduce(Type type) {
  auto& list = m_lists[Index(type)];
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end(),
                         [](const PreResult& a, const PreResult& b) { return a.id == b.id; }),
             list.end());
  if (m_limit == 0) return;
  std::sort(list.begin(), list.end(), PreResult::Compare);
  if (list.size() >= m_limit) {
    list.resize(m_limit);
    m_cuts[Index(type)] = {true, list.back()};
  }
  // A large limit keeps many records; reducing again only after as many
  // more keeps the work per record constant.
  m_reduceAt = std::max(m_reduceAt, 2 * list.size());
}

void PreResultAggregator::Push(Type type, const PreResult& r) {
  const Cut& cut = m_cuts[Index(type)];
  if (cut.set && PreResult::Compare(cut.worst, r)) return;
  auto& list = m_lists[Index(type)];
  if (m_limit != 0 && list.size() >= m_reduceAt) Reduce(type);
  list.push_back(r);
}

size_t PreResultAggregator::Finish(Type type) {
  Reduce(type);
  return m_lists[Index(type)].size();
}

}  // namespace search
