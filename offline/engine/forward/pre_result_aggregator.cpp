#include "offline/engine/forward/pre_result_aggregator.hpp"

#include <algorithm>

namespace search {

PreResultAggregator::PreResultAggregator() {
  for (auto& list : m_lists)
    list.reserve(kReserve);
}

void PreResultAggregator::Init(uint64_t limit) {
  for (auto& list : m_lists)
    list.clear();
  m_limit = limit;
}

void PreResultAggregator::Reduce(std::vector<PreResult>& list) const {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end(),
                         [](const PreResult& a, const PreResult& b) { return a.id == b.id; }),
             list.end());
  if (m_limit == 0) return;
  std::sort(list.begin(), list.end(), PreResult::Compare);
  if (list.size() > m_limit) list.resize(m_limit);
}

void PreResultAggregator::Push(Type type, const PreResult& r) {
  auto& list = m_lists[Index(type)];
  if (m_limit != 0 && list.size() >= kReserve) Reduce(list);
  list.push_back(r);
}

size_t PreResultAggregator::Finish(Type type) {
  auto& list = m_lists[Index(type)];
  Reduce(list);
  return list.size();
}

}  // namespace search
