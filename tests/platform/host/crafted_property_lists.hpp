// Binary property lists no writer of ours makes, for the reader's tests and
// benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::host::test {

// An array of `count` references to one ASCII text: a file about `count`
// bytes long that libplist expands to `count` copies of the text.
inline std::vector<uint8_t> referencesToOneText(uint32_t count, const std::string& text) {
  std::vector<uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  const auto put = [&bytes](uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
      bytes.push_back(value >> shift & 0xFF);
  };
  const auto marker = [&](uint8_t kind, uint64_t length) {
    bytes.push_back(kind | 0x0F);
    bytes.push_back(0x13);  // an 8-byte count follows
    put(length, 8);
  };
  const uint64_t arrayAt = bytes.size();
  marker(0xA0, count);
  bytes.insert(bytes.end(), count, 1);  // one-byte references to object 1
  const uint64_t textAt = bytes.size();
  marker(0x50, text.size());
  bytes.insert(bytes.end(), text.begin(), text.end());
  const uint64_t tableAt = bytes.size();
  put(arrayAt, 8);
  put(textAt, 8);
  bytes.insert(bytes.end(), 6, 0);
  bytes.push_back(8);  // offset width
  bytes.push_back(1);  // reference width
  put(2, 8);           // objects
  put(0, 8);           // top
  put(tableAt, 8);
  return bytes;
}

}  // namespace lumora::host::test
