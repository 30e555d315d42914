// One least-recently-used cache that many users share from any thread, each
// user's keys apart from the others': the bound holds for the whole, however
// many users (tiles) there are, and a user's entries go with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "lumora/offline/storage/util/lru_cache.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace kvist {

template <class K, class V>
class SharedLRUCache {
 public:
  // At most `capacity` entries and `maxWeight` of the weights given to Put.
  SharedLRUCache(uint64_t capacity, size_t maxWeight) : m_cache(capacity, maxWeight) {}

  // One user's part of the cache.
  class Share {
   public:
    explicit Share(std::shared_ptr<SharedLRUCache> cache)
        : m_cache(std::move(cache)), m_user(m_cache->NewUser()) {}
    ~Share() { m_cache->Forget(m_user); }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // The key's value, made the most recent of all users', if kept.
    std::optional<V> Find(const K& key) const { return m_cache->Find({m_user, key}); }
    // Keeps the value under the key, then drops the least recent entries of
    // all users beyond the bounds: the new one too when it alone is heavier.
    void Put(const K& key, V value, size_t weight) const {
      m_cache->Put({m_user, key}, std::move(value), weight);
    }
    // The weight the whole cache holds.
    size_t Weight() const { return m_cache->Weight(); }
    // The number that tells this user's keys apart, never given to another.
    uint64_t User() const { return m_user; }

   private:
    std::shared_ptr<SharedLRUCache> m_cache;
    uint64_t m_user;
  };

 private:
  using UserKey = std::pair<uint64_t, K>;

  uint64_t NewUser() {
    lumora::common::MutexLock lock(m_mutex);
    return m_users++;
  }
  std::optional<V> Find(const UserKey& key) {
    lumora::common::MutexLock lock(m_mutex);
    V* value = m_cache.find(key);
    return value ? std::optional<V>(*value) : std::nullopt;
  }
  void Put(const UserKey& key, V value, size_t weight) {
    lumora::common::MutexLock lock(m_mutex);
    m_cache.put(key, std::move(value), weight);
  }
  void Forget(uint64_t user) {
    lumora::common::MutexLock lock(m_mutex);
    m_cache.eraseIf([user](const UserKey& key) { return key.first == user; });
  }
  size_t Weight() {
    lumora::common::MutexLock lock(m_mutex);
    return m_cache.weight();
  }

  lumora::common::Mutex m_mutex;
  LRUCache<UserKey, V> m_cache LUMORA_GUARDED_BY(m_mutex);
  uint64_t m_users LUMORA_GUARDED_BY(m_mutex) = 0;
};

}  // namespace kvist
