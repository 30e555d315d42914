/*
 * Encodes sorted id lists as byte strings. Each opens with a varint header whose low two bits give
 * the kind (0 bitmap, 1 delta, 2 Rice, 3 link) and whose upper bits hold a count, the first id or
 * a leaf number.
 */
#include "tools/index_writer/id_set_writer.hpp"

namespace testsupport {

namespace {

uint32_t Header(uint32_t value, uint32_t kind) {
  return value << 2 | kind;
}

class BitPacker {
 public:
  // Bits fill each byte from its least significant bit, and a new zero byte starts every eighth
  // bit.
  void Put(bool bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(1u << (count_ % 8));
    ++count_;
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  uint64_t count_ = 0;
};

}  // namespace

Bytes BitmapSet(const std::vector<uint32_t>& sortedIds) {
  ByteWriter w;
  w.VarUint(Header(static_cast<uint32_t>(sortedIds.size()), 0));
  for (int i = 0; i < 16; ++i)
    w.U8(0xEE);
  std::vector<uint64_t> words(sortedIds.empty() ? 0 : sortedIds.back() / 64 + 1);
  for (uint32_t id : sortedIds)
    words[id / 64] |= uint64_t{1} << (id % 64);
  for (uint64_t word : words)
    w.U64(word);
  return w.Take();
}

Bytes DeltaSet(const std::vector<uint32_t>& sortedIds) {
  ByteWriter w;
  // The first id takes the place of the count, so the list must not be empty.
  w.VarUint(Header(sortedIds.front(), 1));
  for (size_t i = 1; i < sortedIds.size(); ++i)
    w.VarUint(sortedIds[i] - sortedIds[i - 1]);
  return w.Take();
}

Bytes RiceSet(const std::vector<uint32_t>& sortedIds, uint8_t k) {
  ByteWriter w;
  w.VarUint(Header(static_cast<uint32_t>(sortedIds.size()), 2));
  w.U8(k);
  BitPacker bits;
  uint32_t prev = 0;
  for (uint32_t id : sortedIds) {
    // Gap 13 with k = 2 is written as three ones, a zero, then the bits 1 and 0.
    const uint32_t gap = id - prev;
    prev = id;
    for (uint32_t q = gap >> k; q > 0; --q)
      bits.Put(true);
    bits.Put(false);
    for (uint8_t b = 0; b < k; ++b)
      bits.Put((gap >> b) & 1);
  }
  w.Append(bits.Data());
  return w.Take();
}

Bytes LinkSet(uint32_t leaf) {
  ByteWriter w;
  w.VarUint(Header(leaf, 3));
  return w.Take();
}

}  // namespace testsupport
