/*
 * Serialises succinct structures in a fixed field order: plain bit vectors, darray select indexes,
 * Elias-Fano sequences, compressed lists built on them, and rank/select vectors. The composite
 * writers append the simpler writers' layouts, so a change to one field order shifts every
 * structure built on it.
 */
#include "tools/index_writer/succinct_writer.hpp"

#include <bit>

namespace testsupport {

namespace {

std::vector<uint64_t> Words(const Bits& bits) {
  std::vector<uint64_t> words((bits.size() + 63) / 64);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) words[i / 64] |= uint64_t{1} << (i % 64);
  }
  return words;
}

void Vector64(ByteWriter& out, const std::vector<uint64_t>& v) {
  out.U64(v.size());
  for (uint64_t x : v)
    out.U64(x);
  out.PadTo(4);
}

}  // namespace

void WriteBitVector(ByteWriter& out, const Bits& bits) {
  out.U64(bits.size());
  out.PadTo(4);
  Vector64(out, Words(bits));
}

// Positions of the bits unequal to zeros are taken in blocks of 1024. A block spanning at least
// overflowSpan stores -(overflow index) - 1 and copies its positions to overflow. Any other block
// stores its first position, and each 32nd position gets a 16-bit offset from it, which the
// default span of 65536 keeps in range.
void WriteDarray(ByteWriter& out, const Bits& bits, bool zeros, uint64_t overflowSpan) {
  std::vector<uint64_t> positions;
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] != zeros) positions.push_back(i);
  }
  std::vector<uint64_t> blocks, overflow;
  std::vector<uint16_t> subblocks;
  for (size_t b = 0; b < positions.size(); b += 1024) {
    const size_t end = std::min(positions.size(), b + 1024);
    const uint64_t first = positions[b];
    const bool sparse = positions[end - 1] - first >= overflowSpan;
    if (sparse) {
      blocks.push_back(static_cast<uint64_t>(-static_cast<int64_t>(overflow.size()) - 1));
      overflow.insert(overflow.end(), positions.begin() + b, positions.begin() + end);
    } else {
      blocks.push_back(first);
    }
    for (size_t s = b; s < end; s += 32) {
      subblocks.push_back(sparse ? 0xFFFF : static_cast<uint16_t>(positions[s] - first));
    }
  }
  out.U64(positions.size());
  out.PadTo(4);
  Vector64(out, blocks);
  out.U64(subblocks.size());
  for (uint16_t s : subblocks)
    out.U16(s);
  out.PadTo(4);
  Vector64(out, overflow);
}

void WriteEliasFano(ByteWriter& out, const std::vector<uint64_t>& values,
                    std::optional<uint8_t> lowBits, uint64_t overflowSpan) {
  const uint64_t m = values.size();
  const uint64_t universe = values.empty() ? 0 : values.back() + 1;
  uint8_t l = 0;
  if (lowBits) {
    l = *lowBits;
  } else if (m != 0 && universe > m) {
    l = static_cast<uint8_t>(std::bit_width(universe / m) - 1);
  }
  // Values must be non-decreasing, with the last one largest. Values 3, 5, 12 give universe 13 and
  // l = 2, and they set high bits 0, 2 and 5, each being the value's high part plus its rank.
  Bits high(m + (universe >> l) + 1, false);
  Bits low(m * l, false);
  for (uint64_t k = 0; k < m; ++k) {
    high[(values[k] >> l) + k] = true;
    for (uint8_t b = 0; b < l; ++b)
      low[k * l + b] = (values[k] >> b) & 1;
  }
  out.U64(universe);
  out.PadTo(4);
  WriteBitVector(out, high);
  WriteDarray(out, high, false, overflowSpan);
  WriteDarray(out, high, true, overflowSpan);
  WriteBitVector(out, low);
  out.U8(l);
  out.PadTo(4);
}

void WriteCompressedList(ByteWriter& out, const std::vector<uint64_t>& values) {
  std::vector<uint64_t> offsets = {0};
  Bits bits;
  for (uint64_t v : values) {
    // Each value is stored as v + 1 without its top one bit, so 0 takes no bits and 5 (stored as
    // 110) takes bits 0 and 1. The offsets list bounds each value's bits.
    const uint64_t stored = v + 1;
    const int len = std::bit_width(stored) - 1;
    for (int b = 0; b < len; ++b)
      bits.push_back((stored >> b) & 1);
    offsets.push_back(bits.size());
  }
  WriteEliasFano(out, offsets);
  WriteBitVector(out, bits);
}

void WriteRsBitVector(ByteWriter& out, const Bits& bits) {
  const std::vector<uint64_t> words = Words(bits);
  const size_t blocks = (words.size() + 7) / 8;
  std::vector<uint64_t> pairs;
  std::vector<uint64_t> blockOfOne, blockOfZero;  // block of every one and zero, by rank
  uint64_t ones = 0;
  // Each block of 8 words gets a pair. The first is the count of ones before the block, and the
  // second holds the ones before words 1 to 7 in 9-bit fields, word j at shift (7 - j) * 9.
  for (size_t k = 0; k < blocks; ++k) {
    pairs.push_back(ones);
    uint64_t subs = 0;
    uint64_t inBlock = 0;
    for (size_t j = 0; j < 8; ++j) {
      if (j > 0) subs |= inBlock << ((7 - j) * 9);
      const size_t w = k * 8 + j;
      if (w >= words.size()) continue;
      for (size_t b = 0; b < 64 && w * 64 + b < bits.size(); ++b) {
        (bits[w * 64 + b] ? blockOfOne : blockOfZero).push_back(k);
      }
      inBlock += static_cast<uint64_t>(std::popcount(words[w]));
    }
    pairs.push_back(subs);
    ones += inBlock;
  }
  pairs.push_back(ones);
  pairs.push_back(0);
  auto hints = [](const std::vector<uint64_t>& blockOf) {
    std::vector<uint64_t> h;
    // Hint i is the block holding the one or zero of rank (i + 1) * 1024, counting from 0, or the
    // last one when fewer remain.
    for (uint64_t r = 0; r < blockOf.size(); r += 1024) {
      h.push_back(blockOf[std::min<uint64_t>(r + 1024, blockOf.size() - 1)]);
    }
    return h;
  };
  WriteBitVector(out, bits);
  Vector64(out, pairs);
  Vector64(out, hints(blockOfOne));
  Vector64(out, hints(blockOfZero));
}

Bytes EliasFanoBytes(const std::vector<uint64_t>& values) {
  ByteWriter w;
  WriteEliasFano(w, values);
  return w.Take();
}

Bytes RsBitVectorBytes(const Bits& bits) {
  ByteWriter w;
  WriteRsBitVector(w, bits);
  return w.Take();
}

}  // namespace testsupport
