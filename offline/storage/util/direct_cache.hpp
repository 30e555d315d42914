// A fixed number of slots, each keeping the value of the last key that fell
// into it: values read again soon cost no read, and the memory never grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvist {

template <class V>
class DirectCache {
 public:
  // 2^logSlots slots, made at once, so that the cache's memory is there from
  // the start.
  explicit DirectCache(uint8_t logSlots)
      : m_slots(size_t{1} << logSlots), m_mask((uint32_t{1} << logSlots) - 1) {}

  // The key's value: the kept one, or fill(key), kept in the key's slot. Keys
  // are below 2^32 - 1; dense keys (ids) fall into distinct slots.
  template <class Fill>
  V Get(uint32_t key, Fill&& fill) {
    Slot& slot = m_slots[key & m_mask];
    if (slot.keyPlusOne != key + 1) {
      slot.value = fill(key);
      slot.keyPlusOne = key + 1;  // only once filled: a fill that throws keeps nothing
    }
    return slot.value;
  }

 private:
  struct Slot {
    uint32_t keyPlusOne = 0;  // 0: empty
    V value{};
  };

  std::vector<Slot> m_slots;
  uint32_t m_mask;
};

}  // namespace kvist
