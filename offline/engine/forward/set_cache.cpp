#include "offline/engine/forward/set_cache.hpp"

#include <functional>
#include <string>

namespace search {

namespace {

// The finalizer of splitmix64: every input bit moves about half the output bits.
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

uint64_t SetCache::Share::Fingerprint(const SearchSet::Key& key) const {
  const uint64_t kind = uint64_t{key.predicate} | uint64_t{key.complete} << 8 |
                        uint64_t{key.resultType} << 16 | uint64_t{key.pretender} << 24;
  const uint64_t token = std::hash<std::u32string>{}(key.token);
  return Mix(Mix(token ^ Mix(kind)) ^ m_sets.User());
}

}  // namespace search
