// Rank and select on mapped rank/select vectors against sdsl-lite on the same bits.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <sdsl/bit_vectors.hpp>
#include <sdsl/rank_support_v.hpp>
#include <sdsl/select_support_mcl.hpp>

#include "lumora/offline/storage/succinct/rs_bit_vector.hpp"
#include "tools/index_writer/succinct_writer.hpp"

namespace {

// 2^24 bits, about 16.8 million, per density; 65,536 queries are drawn ahead and cycled through.
constexpr size_t kBits = size_t{1} << 24;
constexpr size_t kQueries = 1 << 16;

using succinct::mapper::MemoryBytes;

// Holds one random bit pattern three ways: as plain bits, as serialized bytes that ours is mapped
// over, and as an sdsl bit_vector with rank and select supports built on it.
struct Fixture {
  testsupport::Bits bits;
  testsupport::Bytes bytes;
  succinct::rs_bit_vector_t<MemoryBytes> ours;
  sdsl::bit_vector theirs;
  sdsl::rank_support_v<1> theirRank;
  sdsl::select_support_mcl<1> theirSelect;
  uint64_t ones = 0;
  std::vector<uint64_t> positions;
  std::vector<uint64_t> ranks;
};

// Each density's fixture is built on the first call and kept in the static map for the rest of the
// program.
const Fixture& Get(int percent) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[percent];
  if (f) return *f;
  f = std::make_unique<Fixture>();
  // Seeded with the percent, so densities 10 and 50 get different bits that repeat on every run.
  std::mt19937_64 rng(percent);
  std::bernoulli_distribution one(percent / 100.0);
  f->bits.resize(kBits);
  f->theirs = sdsl::bit_vector(kBits, 0);
  for (size_t i = 0; i < kBits; ++i) {
    f->bits[i] = one(rng);
    // The sdsl copy takes the same draw bit by bit, so both sides answer over identical bits.
    f->theirs[i] = f->bits[i];
    f->ones += f->bits[i];
  }
  // ours is mapped over f->bytes, so those bytes live in the same fixture as long as ours does.
  f->bytes = testsupport::RsBitVectorBytes(f->bits);
  succinct::mapper::map_visitor<MemoryBytes> v(MemoryBytes(f->bytes.data(), f->bytes.size(), "b"));
  f->ours.map(v);
  // The supports are built only after theirs is fully written, since they index the vector they
  // point to.
  f->theirRank = sdsl::rank_support_v<1>(&f->theirs);
  f->theirSelect = sdsl::select_support_mcl<1>(&f->theirs);
  for (size_t i = 0; i < kQueries; ++i) {
    f->positions.push_back(rng() % kBits);
    // Ranks fall in [0, ones), so every select target exists; at 10% density ones is about 1.68
    // million.
    f->ranks.push_back(rng() % f->ones);
  }
  return *f;
}

// Runs one query per iteration over the fixture of the density argument.
template <class Query>
void Run(benchmark::State& state, Query query) {
  const Fixture& f = Get(static_cast<int>(state.range(0)));
  size_t i = 0;
  // i++ % kQueries walks the precomputed queries in a cycle, so drawing them is not timed.
  for (auto _ : state)
    benchmark::DoNotOptimize(query(f, i++ % kQueries));
}

void BM_Rank(benchmark::State& state) {
  Run(state, [](const Fixture& f, size_t i) { return f.ours.rank(f.positions[i]); });
}

void BM_SdslRank(benchmark::State& state) {
  Run(state, [](const Fixture& f, size_t i) { return f.theirRank(f.positions[i]); });
}

void BM_Select(benchmark::State& state) {
  Run(state, [](const Fixture& f, size_t i) { return f.ours.select(f.ranks[i]); });
}

// sdsl counts ranks from 1.
void BM_SdslSelect(benchmark::State& state) {
  Run(state, [](const Fixture& f, size_t i) { return f.theirSelect(f.ranks[i] + 1); });
}

// Each benchmark runs at 10% and 50% ones.
BENCHMARK(BM_Rank)->Arg(10)->Arg(50);
BENCHMARK(BM_SdslRank)->Arg(10)->Arg(50);
BENCHMARK(BM_Select)->Arg(10)->Arg(50);
BENCHMARK(BM_SdslSelect)->Arg(10)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
