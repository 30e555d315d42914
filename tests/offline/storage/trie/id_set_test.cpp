#include <gtest/gtest.h>

#include <random>

#include "lumora/offline/storage/coding/id_set_leaf.hpp"
#include "tools/index_writer/id_set_writer.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using Ids = std::vector<uint32_t>;

std::pair<uint32_t, Ids> Decode(const Bytes& b) {
  const uint8_t* cur = b.data();
  kvist::io::BufferSource src(cur, b.data() + b.size());
  Ids ids = {99};
  const uint32_t kind = kvist::cbv::Serialization::Load(src, ids);
  return {kind, ids};
}

Bytes BitmapBytes() {
  Bytes b = {0x0C};
  b.insert(b.end(), 16, 0xAB);
  const Bytes words = {10, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), words.begin(), words.end());
  return b;
}

TEST(IdSetCoding, HandWrittenSetsOfEveryKind) {
  struct Case {
    Bytes bytes;
    uint32_t kind;
    Ids ids;
  };
  const std::vector<Case> cases = {
      {{0x0D, 0x02, 0x05}, 1, {3, 5, 10}},
      {{0x0D}, 1, {3}},
      // k = 1; gaps (1 0 1) = 3, (0 0) = 0, (1 0 0) = 2: bits 101 00 100 -> 0b00100101
      {{0x0E, 0x01, 0x25}, 2, {3, 3, 5}},
      {{0x02, 0x05}, 2, {}},
      {BitmapBytes(), 0, {1, 3, 64}},
      {{0x00}, 0, {}},  // an empty bitmap is its header alone
      {{0x13}, 3, {4}},
      // Deltas keep only their low 32 bits and the id wraps.
      {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 1, {0, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    const auto [kind, ids] = Decode(c.bytes);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(IdSetLeaf, NextLeafOnlyForLinks) {
  kvist::TrieGeoindexLeaf leaf;
  const Bytes link = {0x13};
  leaf.Load(link.data(), link.size());
  EXPECT_EQ(leaf.m_next, 4u);
  EXPECT_EQ(leaf.m_ids, Ids{4});
  const Bytes list = {0x0D, 0x02};
  leaf.Load(list.data(), list.size());
  EXPECT_EQ(leaf.m_next, kvist::kNoLeaf);
}

TEST(IdSetCoding, WriterRoundTripsRandomSets) {
  std::mt19937 rng(9);
  for (int round = 0; round < 200; ++round) {
    Ids ids;
    uint32_t id = rng() % 50;
    const uint32_t spread = 1 + rng() % 3000;
    for (uint32_t n = 1 + rng() % 300; n > 0; --n) {
      ids.push_back(id);
      id += 1 + rng() % spread;
    }
    EXPECT_EQ(Decode(testsupport::DeltaSet(ids)).second, ids);
    EXPECT_EQ(Decode(testsupport::BitmapSet(ids)).second, ids);
    for (uint8_t k : {0, 3, 11}) {
      if (k == 0 && spread > 64) continue;
      EXPECT_EQ(Decode(testsupport::RiceSet(ids, k)).second, ids) << int(k);
    }
  }
}

TEST(IdSetCoding, DamagedSetsAreRefusedWithoutHugeAllocations) {
  const std::vector<Bytes> damaged = {
      {},                                    // no header
      {0x0C, 0, 0},                          // bitmap without its skipped bytes
      BitmapBytes(),                         // patched below to claim more ids
      {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x00},  // Rice list of 2^30 ids in no bits
      {0x0E, 0x40, 0xFF},                    // Rice parameter above 31
      {0x01, 0x80},                          // delta varint cut short
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    Bytes b = damaged[i];
    if (i == 2) b[0] = 0x10;  // 4 ids but only 3 bits set
    EXPECT_THROW(Decode(b), kvist::IOException) << i;
  }
}

}  // namespace

namespace {

TEST(IdSetCoding, TruncatedRiceStreamRepeatsItsLastId) {
  // k = 0, 3 ids: one gap of 16 ones, then zero bits past the end.
  EXPECT_EQ(Decode({0x0E, 0x00, 0xFF, 0xFF}).second, (Ids{16, 16, 16}));
}

}  // namespace
