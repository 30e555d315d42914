// Typo-tolerant lookup of tokens in a trie of 50,000 street words against a
// plain Levenshtein scan of every key, for budgets 1 to 3, whole tokens and
// prefixes.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include "bench/offline/engine/address_corpus.hpp"
#include "lumora/offline/engine/context/names_lookup.hpp"
#include "lumora/text/utf.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/temp_file.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

constexpr size_t kWords = 50000;

struct WordTrie {
  std::vector<std::u32string> keys;
  std::vector<std::u32string> tokens;  // 1 to 12 code points, some with a typo
  std::unique_ptr<testsupport::TempFile> file;
  std::unique_ptr<kvist::io::FilesContainerR> container;
  std::unique_ptr<ds::trie::SuccinctTrieReader<>> reader;
};

const WordTrie& Words() {
  static const WordTrie fixture = [] {
    WordTrie f;
    std::map<std::string, testsupport::Bytes> leaves;
    for (const auto& word : benchdata::StreetWords(kWords)) {
      leaves[word] = testsupport::DeltaSet({static_cast<uint32_t>(leaves.size())});
      f.keys.push_back(strings::toUtf32(word));
    }
    testsupport::ContainerWriter w;
    testsupport::AddTrie(w, "streets", leaves);
    f.file = std::make_unique<testsupport::TempFile>(w.Build());
    f.container = std::make_unique<kvist::io::FilesContainerR>(f.file->Fd(), "bench");
    f.reader = std::make_unique<ds::trie::SuccinctTrieReader<>>(*f.container, "streets");
    std::mt19937 rng(5);
    while (f.tokens.size() < 500) {
      std::u32string token = f.keys[rng() % f.keys.size()];
      token.resize(std::min<size_t>(token.size(), 1 + rng() % 12));
      if (token.size() > 2 && rng() % 2 == 0) token[rng() % token.size()] = U'e';  // a typo
      f.tokens.push_back(token);
    }
    return f;
  }();
  return fixture;
}

size_t TrieMatches(const WordTrie& f, const std::u32string& token, uint16_t budget, bool whole) {
  size_t found = 0;
  auto count = [&](uint32_t, uint16_t) { ++found; };
  if (whole) {
    ds::trie::TokenCorrectionSearch(*f.reader, budget, token, count, ds::trie::Handle{});
  } else {
    ds::trie::PrefixCorrectionSearch(*f.reader, budget, token, count, ds::trie::Handle{});
  }
  return found;
}

void BM_CorrectionsSearch(benchmark::State& state) {
  const WordTrie& f = Words();
  const auto budget = static_cast<uint16_t>(state.range(0));
  const bool whole = state.range(1) == 1;
  size_t i = 0, found = 0;
  for (auto _ : state)
    found += TrieMatches(f, f.tokens[i++ % f.tokens.size()], budget, whole);
  state.counters["matches_per_token"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

// The distance of the token to the whole key, or to the nearest prefix of it,
// by the full table, one reused row.
size_t PlainDistance(const std::u32string& key, const std::u32string& token, bool whole,
                     std::vector<size_t>& row) {
  // Rows run over the key's code points, columns over the token's.
  row.resize(token.size() + 1);
  for (size_t j = 0; j <= token.size(); ++j)
    row[j] = j;
  size_t best = row.back();
  for (const char32_t c : key) {
    size_t diagonal = row[0]++;
    for (size_t j = 1; j <= token.size(); ++j) {
      const size_t up = row[j];
      row[j] = token[j - 1] == c ? diagonal : 1 + std::min({up, diagonal, row[j - 1]});
      diagonal = up;
    }
    best = std::min(best, row.back());
  }
  return whole ? row.back() : best;
}

void BM_LevenshteinScan(benchmark::State& state) {
  const WordTrie& f = Words();
  const auto budget = static_cast<size_t>(state.range(0));
  const bool whole = state.range(1) == 1;
  // The scan must find what the trie finds, token by token.
  std::vector<size_t> expected;
  for (const auto& token : f.tokens)
    expected.push_back(TrieMatches(f, token, static_cast<uint16_t>(budget), whole));
  std::vector<size_t> row;
  size_t i = 0, found = 0, disagreements = 0;
  for (auto _ : state) {
    const size_t k = i++ % f.tokens.size();
    size_t matches = 0;
    for (const auto& key : f.keys)
      matches += PlainDistance(key, f.tokens[k], whole, row) <= budget ? 1 : 0;
    found += matches;
    disagreements += matches != expected[k] ? 1 : 0;
  }
  state.counters["disagreements"] = static_cast<double>(disagreements);
  state.counters["matches_per_token"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

// Arguments: budget, then 1 for whole tokens or 0 for prefixes.
void Budgets(benchmark::internal::Benchmark* b) {
  b->ArgNames({"budget", "whole"});
  for (int64_t whole : {1, 0})
    for (int64_t budget : {1, 2, 3})
      b->Args({budget, whole});
}
BENCHMARK(BM_CorrectionsSearch)->Apply(Budgets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevenshteinScan)->Apply(Budgets)->Unit(benchmark::kMicrosecond);

}  // namespace
