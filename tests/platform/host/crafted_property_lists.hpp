// Binary property lists no writer of ours makes, for the reader's tests and
// benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::host::test {

// `value` as `width` big-endian bytes at the end of `bytes`.
inline void putBigEndian(std::vector<uint8_t>& bytes, uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    bytes.push_back(value >> shift & 0xFF);
}

// A list of `objects`, each given as its bytes (marker, contents and
// references of `refWidth` bytes), laid out one after another with an
// offset table of eight-byte offsets; `top` is the root's number.
inline std::vector<uint8_t> craftedList(const std::vector<std::vector<uint8_t>>& objects,
                                        uint8_t refWidth = 1, uint64_t top = 0) {
  std::vector<uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<uint64_t> offsets;
  for (const auto& object : objects) {
    offsets.push_back(bytes.size());
    bytes.insert(bytes.end(), object.begin(), object.end());
  }
  const uint64_t tableAt = bytes.size();
  for (const uint64_t offset : offsets)
    putBigEndian(bytes, offset, 8);
  bytes.insert(bytes.end(), 6, 0);
  bytes.push_back(8);  // offset width
  bytes.push_back(refWidth);
  putBigEndian(bytes, objects.size(), 8);
  putBigEndian(bytes, top, 8);
  putBigEndian(bytes, tableAt, 8);
  return bytes;
}

// An array of `count` references to one ASCII text: a file about `count`
// bytes long that expands to `count` copies of the text.
inline std::vector<uint8_t> referencesToOneText(uint32_t count, const std::string& text) {
  std::vector<uint8_t> array{0xAF, 0x13};  // an 8-byte count follows
  putBigEndian(array, count, 8);
  array.insert(array.end(), count, 1);  // one-byte references to object 1
  std::vector<uint8_t> ascii{0x5F, 0x13};
  putBigEndian(ascii, text.size(), 8);
  ascii.insert(ascii.end(), text.begin(), text.end());
  return craftedList({array, ascii});
}

// `levels` arrays, each holding `fanOut` references to the next, ending in
// the integer 1; `cycle` points the last array back at the first instead.
inline std::vector<uint8_t> chainedArrays(uint32_t levels, uint8_t fanOut, bool cycle = false) {
  std::vector<std::vector<uint8_t>> objects;
  for (uint32_t i = 0; i < levels; ++i) {
    std::vector<uint8_t> array{static_cast<uint8_t>(0xA0 | fanOut)};
    const uint32_t next = cycle && i + 1 == levels ? 0 : i + 1;
    for (uint8_t k = 0; k < fanOut; ++k)
      putBigEndian(array, next, 4);
    objects.push_back(std::move(array));
  }
  objects.push_back({0x10, 1});
  return craftedList(objects, 4);
}

// An empty root array whose offset table declares `objects` objects, each
// at the root's offset: a file of about `objects` bytes that holds nothing.
inline std::vector<uint8_t> emptyRootDeclaring(uint64_t objects) {
  std::vector<uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA0};
  bytes.insert(bytes.end(), objects, 8);  // one-byte offsets, all to the root
  bytes.insert(bytes.end(), 6, 0);
  bytes.push_back(1);  // offset width
  bytes.push_back(1);  // reference width
  putBigEndian(bytes, objects, 8);
  putBigEndian(bytes, 0, 8);
  putBigEndian(bytes, 9, 8);
  return bytes;
}

// `list`, a binary list whose root array holds one element, with a root
// that refers to that element `count` times; an unreferenced data object
// pads the file to `padTo` bytes when it is shorter.
inline std::vector<uint8_t> repeatedElement(const std::vector<uint8_t>& list, uint32_t count,
                                            size_t padTo = 0) {
  const auto bigEndian = [&](size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
      value = value << 8 | list[at + i];
    return value;
  };
  const size_t trailer = list.size() - 32;
  const uint8_t offsetWidth = list[trailer + 6];
  const uint8_t refWidth = list[trailer + 7];
  const uint64_t objectCount = bigEndian(trailer + 8, 8);
  const uint64_t top = bigEndian(trailer + 16, 8);
  const uint64_t tableAt = bigEndian(trailer + 24, 8);
  std::vector<uint64_t> offsets;
  for (uint64_t i = 0; i < objectCount; ++i)
    offsets.push_back(bigEndian(tableAt + i * offsetWidth, offsetWidth));
  std::vector<uint64_t> ends;
  for (const uint64_t offset : offsets) {
    uint64_t end = tableAt;
    for (const uint64_t other : offsets)
      if (other > offset && other < end) end = other;
    ends.push_back(end);
  }
  const uint64_t element = bigEndian(offsets[top] + 1, refWidth);  // after the marker 0xA1
  std::vector<std::vector<uint8_t>> objects;
  for (uint64_t i = 0; i < objectCount; ++i)
    objects.emplace_back(list.begin() + offsets[i], list.begin() + ends[i]);
  objects[top] = {0xAF, 0x13};
  putBigEndian(objects[top], count, 8);
  for (uint32_t i = 0; i < count; ++i)
    putBigEndian(objects[top], element, refWidth);
  size_t size = 8 + 32 + 8 * (objects.size() + 1);
  for (const auto& object : objects)
    size += object.size();
  if (size + 10 <= padTo) {
    std::vector<uint8_t> padding{0x4F, 0x13};
    putBigEndian(padding, padTo - size - 10, 8);
    padding.resize(padTo - size);
    objects.push_back(std::move(padding));
  }
  return craftedList(objects, refWidth, top);
}

// The first `count` object numbers from `from` that a table of 2^`bits`
// slots, hashing numbers by a fixed multiplier as the reader once did, puts
// into its first count/2 slots: one run of slots that each new number walks.
inline std::vector<uint32_t> numbersCollidingInFixedHash(size_t count, uint32_t from, int bits) {
  std::vector<uint32_t> numbers;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  for (uint64_t n = from; numbers.size() < count; ++n)
    if (((n * 0x9E3779B97F4A7C15) >> 32 & mask) < count / 2) numbers.push_back(n);
  return numbers;
}

// A root array of arrays, each of up to `perGroup` references to the empty
// arrays numbered `numbers` (all numbers above the groups', each once), in
// a table that declares `declared` objects, every one of them at the bytes
// of one empty array. Offsets take four bytes, references three.
inline std::vector<uint8_t> containersNumbered(const std::vector<uint32_t>& numbers,
                                               uint32_t declared, size_t perGroup) {
  const size_t groups = (numbers.size() + perGroup - 1) / perGroup;
  std::vector<uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA0};
  std::vector<uint64_t> offsets(declared, 8);
  const auto array = [&](uint64_t number, size_t count, const auto& reference) {
    offsets[number] = bytes.size();
    bytes.insert(bytes.end(), {0xAF, 0x13});
    putBigEndian(bytes, count, 8);
    for (size_t i = 0; i < count; ++i)
      putBigEndian(bytes, reference(i), 3);
  };
  array(0, groups, [](size_t i) { return i + 1; });
  for (size_t g = 0; g < groups; ++g) {
    const size_t first = g * perGroup;
    array(g + 1, std::min(perGroup, numbers.size() - first),
          [&](size_t i) { return numbers[first + i]; });
  }
  const uint64_t tableAt = bytes.size();
  for (const uint64_t offset : offsets)
    putBigEndian(bytes, offset, 4);
  bytes.insert(bytes.end(), 6, 0);
  bytes.push_back(4);  // offset width
  bytes.push_back(3);  // reference width
  putBigEndian(bytes, declared, 8);
  putBigEndian(bytes, 0, 8);
  putBigEndian(bytes, tableAt, 8);
  return bytes;
}

// A root dictionary of `count` entries, each the key "k" and one 12-byte
// data object.
inline std::vector<uint8_t> dictionaryOfOneEntryRepeated(uint32_t count) {
  std::vector<uint8_t> dictionary{0xDF, 0x12};
  putBigEndian(dictionary, count, 4);
  dictionary.insert(dictionary.end(), count, 1);
  dictionary.insert(dictionary.end(), count, 2);
  std::vector<uint8_t> data{0x4C};
  data.insert(data.end(), 12, 'd');
  return craftedList({dictionary, {0x51, 'k'}, data});
}

// A root array of `count` references to one array that holds two
// references to the next, `levels` deep, ending in the integer 1: each
// element expands to 2^(levels + 1) - 1 values.
inline std::vector<uint8_t> doublingElements(uint32_t count, uint32_t levels) {
  std::vector<uint8_t> root{0xAF, 0x12};
  putBigEndian(root, count, 4);
  for (uint32_t i = 0; i < count; ++i)
    putBigEndian(root, 1, 4);
  std::vector<std::vector<uint8_t>> objects{root};
  for (uint32_t level = 1; level <= levels; ++level) {
    std::vector<uint8_t> array{0xA2};
    putBigEndian(array, level + 1, 4);
    putBigEndian(array, level + 1, 4);
    objects.push_back(std::move(array));
  }
  objects.push_back({0x10, 1});
  return craftedList(objects, 4);
}

}  // namespace lumora::host::test
