#include "lumora/offline/storage/coding/id_set_coding.hpp"

#include <algorithm>
#include <bit>

#include "lumora/offline/storage/io/varint.hpp"

namespace kvist::coding {

namespace {

// Least significant bits first from little-endian words; zeros past the end.
class BitStream {
 public:
  explicit BitStream(io::BufferSource& src) : src_(src) {}

  // The number of one bits before the next zero bit, which is consumed too.
  // Past the end every bit is 0, so a run always ends.
  uint64_t Unary() {
    uint64_t ones = 0;
    for (;;) {
      if (left_ == 0) Refill();
      const auto run = static_cast<uint32_t>(std::countr_one(buffer_));
      if (run < left_) {
        Consume(run + 1);
        return ones + run;
      }
      ones += left_;
      left_ = 0;
    }
  }

  // k bits (at most 32), least significant first.
  uint32_t Bits(uint32_t k) {
    uint32_t value = 0;
    for (uint32_t got = 0; got < k;) {
      if (left_ == 0) Refill();
      const uint32_t take = std::min(k - got, left_);
      value |= static_cast<uint32_t>(buffer_ & ((uint64_t{1} << take) - 1)) << got;
      Consume(take);
      got += take;
    }
    return value;
  }

 private:
  void Refill() {
    const uint64_t n = std::min<uint64_t>(8, src_.Remaining());
    uint8_t bytes[8] = {};
    src_.Read(bytes, n);
    buffer_ = 0;
    for (int i = 7; i >= 0; --i)
      buffer_ = buffer_ << 8 | bytes[i];
    left_ = 64;
  }

  void Consume(uint32_t n) {
    buffer_ = n == 64 ? 0 : buffer_ >> n;
    left_ -= n;
  }

  io::BufferSource& src_;
  uint64_t buffer_ = 0;
  uint32_t left_ = 0;
};

}  // namespace

void DecodeSortedImpl_KBits(io::BufferSource& src, std::vector<uint32_t>& ids, uint32_t count) {
  const uint32_t k = src.ReadByte();
  if (k > 31) ThrowCorrupted("Rice parameter", src.Name());
  // Every gap takes k + 1 bits at least; a few zero gaps may fall past the end.
  if (count > (src.Remaining() * 8) / (k + 1) + 64) ThrowCorrupted("Rice list count", src.Name());
  ids.reserve(ids.size() + count);
  BitStream bits(src);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    sum += static_cast<uint32_t>(bits.Unary() << k);
    sum += bits.Bits(k);
    ids.push_back(sum);
  }
}

}  // namespace kvist::coding

namespace kvist::cbv {

namespace {

void DecodeBitmap(io::BufferSource& src, std::vector<uint32_t>& ids, uint32_t count) {
  // An empty set is the header alone.
  if (count == 0) return;
  uint8_t skipped[16];
  src.Read(skipped, sizeof skipped);
  if (count > src.Remaining() * 8) ThrowCorrupted("bitmap count", src.Name());
  ids.reserve(count);
  uint64_t base = 0;
  while (ids.size() < count) {
    uint8_t bytes[8] = {};
    src.Read(bytes, std::min<uint64_t>(8, src.Remaining()));
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
      word = word << 8 | bytes[i];
    while (word != 0 && ids.size() < count) {
      ids.push_back(static_cast<uint32_t>(base + static_cast<uint64_t>(std::countr_zero(word))));
      word &= word - 1;
    }
    base += 64;
    if (ids.size() < count && src.AtEnd()) ThrowCorrupted("bitmap too short", src.Name());
  }
}

void DecodeDeltas(io::BufferSource& src, std::vector<uint32_t>& ids, uint32_t first) {
  uint32_t id = first;
  ids.push_back(id);
  while (!src.AtEnd()) {
    id += static_cast<uint32_t>(vint::ReadVarUint64(src));
    ids.push_back(id);
  }
}

}  // namespace

uint32_t Serialization::Load(io::BufferSource& src, std::vector<uint32_t>& ids) {
  ids.clear();
  const uint32_t header = vint::ReadVarUint32(src);
  const uint32_t kind = header & 3;
  const uint32_t value = header >> 2;
  switch (kind) {
    case Bitmap:
      DecodeBitmap(src, ids, value);
      break;
    case DeltaList:
      DecodeDeltas(src, ids, value);
      break;
    case RiceList:
      coding::DecodeSortedImpl_KBits(src, ids, value);
      break;
    default:
      ids.push_back(value);
      break;
  }
  return kind;
}

}  // namespace kvist::cbv
