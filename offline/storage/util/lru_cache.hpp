// Keeps the most recently used values; a miss hands back an empty slot for the caller to fill.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace kvist {

template <class K, class V>
class LRUCache {
 public:
  explicit LRUCache(uint64_t capacity) : m_capacity(capacity) {}

  // The key's slot, made most recent, and whether the key was already there.
  std::pair<V&, bool> get(const K& key) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
      m_recency.erase(it->second.second);
      m_recency.push_front(key);
      it->second.second = m_recency.begin();
      return {it->second.first, true};
    }
    it = m_entries.emplace(key, Entry{V(), m_recency.end()}).first;
    // The new key is not in the list yet, so it is never the one evicted.
    if (!m_recency.empty() && m_recency.size() >= m_capacity) {
      m_entries.erase(m_recency.back());
      m_recency.pop_back();
    }
    m_recency.push_front(key);
    it->second.second = m_recency.begin();
    return {it->second.first, false};
  }

  uint64_t size() const { return m_entries.size(); }

  // Drops the least recently used entries while `over` says the cache holds
  // too much; a slot handed out before may be among them.
  template <class Over>
  void shrink(Over&& over) {
    while (!m_recency.empty() && over()) {
      m_entries.erase(m_recency.back());
      m_recency.pop_back();
    }
  }
  // Calls fn(key, value) for every entry.
  template <class Fn>
  void forEach(Fn&& fn) const {
    for (const auto& [key, entry] : m_entries)
      fn(key, entry.first);
  }

 private:
  using Entry = std::pair<V, typename std::list<K>::iterator>;

  std::list<K> m_recency;
  std::map<K, Entry> m_entries;
  uint64_t m_capacity;
};

}  // namespace kvist
