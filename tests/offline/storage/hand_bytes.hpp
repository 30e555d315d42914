// Bytes written out by hand in golden tests, little-endian, independent of the index writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace golden {

struct HandBytes {
  std::vector<uint8_t> b;

  template <class T>
  HandBytes& put(T v) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    b.insert(b.end(), bytes, bytes + sizeof(T));
    return *this;
  }
  HandBytes& u64(uint64_t v) { return put(v); }
  HandBytes& u16(uint16_t v) { return put(v); }
  HandBytes& raw(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
  HandBytes& text(std::string_view s) {
    for (char c : s)
      b.push_back(static_cast<uint8_t>(c));
    return *this;
  }
};

}  // namespace golden
