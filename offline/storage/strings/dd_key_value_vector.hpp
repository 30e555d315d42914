// Sorted (key, value) records of two u32 each, looked up by binary search.
#pragma once

#include <cstdint>
#include <optional>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::cont {

template <class Window>
class DDKeyValueVector {
 public:
  DDKeyValueVector(const Window* window, uint32_t count) : m_window(window), m_count(count) {
    // Each record is 8 bytes, key then value, and the check runs in 64 bits so a large count
    // cannot overflow it.
    if (uint64_t{count} * 8 > window->Size())
      ThrowCorrupted("key-value records", window->GetName());
  }

  std::optional<uint32_t> get(uint32_t key) const {
    uint32_t lo = 0;
    uint32_t n = m_count;
    // This is a lower-bound search: lo ends at the first record whose key is not below the key.
    while (n > 0) {
      const uint32_t half = n / 2;
      if (Key(lo + half) < key) {
        lo += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    // A missing key gives nullopt, and among duplicate keys the first record's value is returned.
    if (lo == m_count || Key(lo) != key) return std::nullopt;
    return Read(8 * uint64_t{lo} + 4);
  }

 private:
  uint32_t Key(uint32_t i) const { return Read(8 * uint64_t{i}); }
  uint32_t Read(uint64_t pos) const {
    uint32_t v;
    m_window->Read(pos, &v, 4);
    return v;
  }

  const Window* m_window;
  uint32_t m_count;
};

}  // namespace kvist::cont
