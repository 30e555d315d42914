// Keeps the most recently used values; a miss hands back an empty slot for the caller to fill.
#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <utility>

namespace kvist {

template <class K, class V>
class LRUCache {
 public:
  // At most `capacity` entries and, of the weights recorded by weigh(),
  // `maxWeight` in all.
  explicit LRUCache(uint64_t capacity, size_t maxWeight = std::numeric_limits<size_t>::max())
      : m_capacity(capacity), m_maxWeight(maxWeight) {}

  // The key's slot, made most recent, and whether the key was already there.
  std::pair<V&, bool> get(const K& key) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
      m_recency.splice(m_recency.begin(), m_recency, it->second.place);
      return {it->second.value, true};
    }
    // The new key is not in the list yet, so it is never the one evicted.
    if (!m_recency.empty() && m_recency.size() >= m_capacity) evictLeastRecent();
    it = m_entries.emplace(key, Entry{V(), m_recency.end(), 0}).first;
    m_recency.push_front(key);
    it->second.place = m_recency.begin();
    return {it->second.value, false};
  }

  // Records what the key's value holds, then drops the least recently used
  // entries while the cache holds more than its weight: the key itself last,
  // so a value heavier than the whole bound is not kept. A slot handed out
  // before may be among them.
  void weigh(const K& key, size_t weight) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    m_weight = m_weight - it->second.weight + weight;
    it->second.weight = weight;
    while (!m_recency.empty() && m_weight > m_maxWeight)
      evictLeastRecent();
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
