// Passes each id to the wrapped function the first time it is seen.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace kvist::util {

template <class Id, class Fn>
class UniqueFilterCallback {
 public:
  explicit UniqueFilterCallback(Fn& fn) : m_fn(fn) { m_seen.max_load_factor(1.0); }

  void operator()(Id id) {
    if (m_seen.insert(id).second) m_fn(id);
  }

 private:
  std::unordered_set<Id> m_seen;
  Fn& m_fn;
};

}  // namespace kvist::util
