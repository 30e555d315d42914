// Keeps the most recently used values under a bound on their count and on
// the weights their owners give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <utility>

namespace kvist {

template <class K, class V>
class LRUCache {
 public:
  // At most `capacity` entries and, of the weights given to put(), `maxWeight` in all.
  explicit LRUCache(uint64_t capacity, size_t maxWeight = std::numeric_limits<size_t>::max())
      : m_capacity(capacity), m_maxWeight(maxWeight) {}

  // The key's value, made most recent; null when the cache does not hold it.
  V* find(const K& key) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    m_recency.splice(m_recency.begin(), m_recency, it->second.place);
    return &it->second.value;
  }

  // Keeps the value under the key as the most recent entry, then drops the
  // least recently used entries while the cache holds too many or too much:
  // the key itself last, so a value heavier than the whole bound is not kept.
  void put(const K& key, V value, size_t weight = 0) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
      if (!m_recency.empty() && m_recency.size() >= m_capacity) evictLeastRecent();
      m_recency.push_front(key);
      it = m_entries.emplace(key, Entry{std::move(value), m_recency.begin(), 0}).first;
    } else {
      m_recency.splice(m_recency.begin(), m_recency, it->second.place);
      it->second.value = std::move(value);
    }
    m_weight = m_weight - it->second.weight + weight;
    it->second.weight = weight;
    while (!m_recency.empty() && m_weight > m_maxWeight)
      evictLeastRecent();
  }

  // Drops every entry whose key meets the predicate.
  template <class Pred>
  void eraseIf(Pred pred) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (!pred(it->first)) {
        ++it;
        continue;
      }
      m_weight -= it->second.weight;
      m_recency.erase(it->second.place);
      it = m_entries.erase(it);
    }
  }

  uint64_t size() const { return m_entries.size(); }
  size_t weight() const { return m_weight; }

 private:
  struct Entry {
    V value;
    typename std::list<K>::iterator place;
    size_t weight;
  };

  void evictLeastRecent() {
    const auto it = m_entries.find(m_recency.back());
    m_weight -= it->second.weight;
    m_entries.erase(it);
    m_recency.pop_back();
  }

  std::list<K> m_recency;
  std::map<K, Entry> m_entries;
  uint64_t m_capacity;
  size_t m_maxWeight;
  size_t m_weight = 0;
};

}  // namespace kvist
