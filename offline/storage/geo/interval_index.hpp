// A compact radix tree over level z-order keys: inner levels of B bits each
// above leaves of K-byte key suffixes with zigzag-coded id deltas.
#pragma once

#include <cstdint>

#include "lumora/offline/storage/io/reader_source.hpp"
#include "lumora/offline/storage/io/varint.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace kvist {

template <class Reader>
class IntervalIndex {
 public:
  explicit IntervalIndex(const Reader* reader) : m_reader(reader) {
    // Header bytes 1, 2 and 3 hold the level count, the bits per level and the key-suffix bytes.
    // Zero levels marks an empty index that reports nothing.
    m_reader->Read(0, m_header, sizeof m_header);
    if (Levels() == 0) return;
    const uint32_t bits = uint32_t{Levels()} * BitsPerLevel() + 8u * KeyBytes();
    // At least 3 bits per level makes the bitmap at least one byte, and at most 8 keeps it within
    // 32 bytes and each digit within a byte. Keys must also fit in 63 bits.
    if (BitsPerLevel() < 3 || BitsPerLevel() > 8 || KeyBytes() > 4 || bits >= 64) Corrupted();
    // Levels + 2 offsets start at byte 4. Entry i starts the nodes of level i, and the last entry
    // ends the root level.
    m_offsets.resize(Levels() + 2u);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < m_offsets.size(); ++i) {
      m_offsets[i] = m_reader->template ReadLE<uint32_t>(4 + 4 * uint64_t{i});
      if (m_offsets[i] < previous || m_offsets[i] > m_reader->Size()) Corrupted();
      previous = m_offsets[i];
    }
  }

  uint8_t Levels() const { return m_header[1]; }
  uint8_t BitsPerLevel() const { return m_header[2]; }
  uint8_t KeyBytes() const { return m_header[3]; }
  // Keys lie below 2^KeyBits().
  uint32_t KeyBits() const { return uint32_t{Levels()} * BitsPerLevel() + 8u * KeyBytes(); }

  // Reports the ids with keys in [begin, end]; stops when the walk has read
  // more than `budget` bytes, which only a damaged section can make it do.
  template <class Fn>
  void ForEach(Fn& fn, uint64_t begin, uint64_t end, uint64_t budget) const {
    if (Levels() == 0) return;
    m_budget = budget;
    // The root node is the whole top level, starting at offset 0; the budget restarts with each
    // call.
    ForEachNode(fn, begin, end, Levels(), 0, m_offsets[Levels() + 1] - m_offsets[Levels()]);
  }

  template <class Fn>
  void ForEachNode(Fn& fn, uint64_t begin, uint64_t end, int level, uint32_t offset,
                   uint32_t size) const {
    const uint64_t pos = uint64_t{m_offsets[level]} + offset;
    if (level == 0) return ForEachLeaf(fn, begin, end, pos, size);
    util::buffer_vector<uint8_t, 1024> bytes;
    Load(pos, size, bytes);
    const uint8_t* cur = bytes.data();
    io::BufferSource src(cur, bytes.data() + bytes.size(), m_reader->GetName());
    const uint32_t head = vint::ReadVarUint32(src);
    // Bit 0 of the head picks the bitmap layout; the remaining bits give where this node's first
    // child starts within the level below.
    uint32_t childPos = head >> 1;
    const uint32_t skip = uint32_t{BitsPerLevel()} * (level - 1) + 8u * KeyBytes();
    const uint64_t mask = (uint64_t{1} << skip) - 1;
    // begin and end are relative to this node, and first and last are the child digits they fall
    // in. With 4 bits per level, 1 key byte and level 2, skip is 12, so 0x1234 to 0x3000 visits
    // children 1 to 3: child 1 from 0x234, and child 3 up to 0.
    const auto first = static_cast<uint32_t>(begin >> skip);
    const auto last = static_cast<uint32_t>(end >> skip);
    auto visit = [&](uint32_t child, uint32_t childSize) {
      if (first <= child) {
        ForEachNode(fn, child == first ? begin & mask : 0, child == last ? end & mask : mask,
                    level - 1, childPos, childSize);
      }
      // The sizes of skipped children still advance childPos, so later children are found at the
      // right offset.
      childPos += childSize;
    };
    if (head & 1) {
      const uint32_t children = uint32_t{1} << BitsPerLevel();
      uint8_t bitmap[32];
      // The bitmap holds one bit per possible digit, followed by one size varint for each set bit
      // in digit order.
      src.Read(bitmap, children / 8);
      for (uint32_t c = 0; c <= last && c < children; ++c) {
        if (bitmap[c >> 3] >> (c & 7) & 1) visit(c, vint::ReadVarUint32(src));
      }
    } else {
      // The list layout holds pairs of a digit byte and a size varint in rising digit order, cut
      // off after last.
      while (!src.AtEnd()) {
        const uint32_t c = src.ReadByte();
        if (c > last) break;
        visit(c, vint::ReadVarUint32(src));
      }
    }
  }

  template <class Fn>
  void ForEachLeaf(Fn& fn, uint64_t begin, uint64_t end, uint64_t pos, uint32_t size) const {
    util::buffer_vector<uint8_t, 1024> bytes;
    Load(pos, size, bytes);
    const uint8_t* cur = bytes.data();
    io::BufferSource src(cur, bytes.data() + bytes.size(), m_reader->GetName());
    uint32_t id = 0;
    while (!src.AtEnd()) {
      uint8_t keyBytes[4] = {};
      src.Read(keyBytes, KeyBytes());
      const uint64_t key = uint64_t{keyBytes[0]} | uint64_t{keyBytes[1]} << 8 |
                           uint64_t{keyBytes[2]} << 16 | uint64_t{keyBytes[3]} << 24;
      // Keys rise within a leaf, so the first key past end ends the scan. Deltas before begin must
      // still be decoded, since ids accumulate from 0 in each leaf.
      if (key > end) break;
      id += static_cast<uint32_t>(vint::ZigZagDecode32(vint::ReadVarUint32(src)));
      if (key >= begin) fn(id);
    }
  }

 private:
  template <class Buffer>
  void Load(uint64_t pos, uint32_t size, Buffer& bytes) const {
    // Each node read spends its size from the budget, so the bytes read in one walk never exceed
    // the budget; going over throws as corrupted.
    if (size > m_budget) Corrupted();
    m_budget -= size;
    if (pos > m_reader->Size() || size > m_reader->Size() - pos) Corrupted();
    bytes.resize_no_init(size);
    m_reader->Read(pos, bytes.data(), size);
  }
  [[noreturn]] void Corrupted() const { ThrowCorrupted("interval index", m_reader->GetName()); }

  const Reader* m_reader;
  uint8_t m_header[4] = {};
  util::buffer_vector<uint32_t, 8> m_offsets;
  mutable uint64_t m_budget = 0;
};

}  // namespace kvist
