#include "lumora/offline/storage/util/fingerprint_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Against a plain model, the last fingerprint added to each slot: random
// adds and lookups of fingerprints that share slots and differ in high
// bits, in the lowest bit alone, or not at all.
TEST(FingerprintTable, KeepsTheLastFingerprintOfEachSlot) {
  constexpr uint8_t kLog = 4;
  kvist::FingerprintTable table(kLog);
  std::vector<uint64_t> model(1 << kLog, 0);
  std::mt19937_64 random(7);
  std::vector<uint64_t> pool;
  for (int i = 0; i < 40; ++i)
    pool.push_back(random());
  pool.push_back(0);
  pool.push_back(pool[3] ^ (uint64_t{1} << 63));
  for (int step = 0; step < 5000; ++step) {
    const uint64_t f = pool[random() % pool.size()];
    const uint64_t slot = f & ((1 << kLog) - 1);
    if (random() % 3 == 0) {
      table.Add(f);
      model[slot] = f | 1;
    }
    EXPECT_EQ(table.Contains(f), model[slot] == (f | 1)) << step;
  }
}

TEST(FingerprintTable, StartsEmpty) {
  kvist::FingerprintTable table(8);
  for (uint64_t f : {uint64_t{0}, uint64_t{1}, uint64_t{256}, ~uint64_t{0}})
    EXPECT_FALSE(table.Contains(f)) << f;
  table.Add(0);
  EXPECT_TRUE(table.Contains(0));
  EXPECT_FALSE(table.Contains(256));
}

}  // namespace
