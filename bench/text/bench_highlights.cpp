// Highlight ranges for typical typed queries (1-3 tokens, the last one
// often unfinished or misspelt) against result names of 3-6 words, and for
// one long word against itself with a typo, whose cost grows with its length.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lumora/text/highlights.hpp"
#include "lumora/text/utf.hpp"

namespace {

// Mixes ASCII words with words of several bytes per letter in Latin, Cyrillic and Greek.
const std::vector<std::string> kWords = {
    "Main",  "Street", "Oak",    "Avenue", "North",  "Park",    "Lake",  "Road",
    "Café",  "Bar",    "Straße", "Hotel",  "Plaza",  "Station", "Mill",  "Bridge",
    "улица", "Ленина", "Οδός",   "Ερμού",  "Museum", "Gallery", "Króla", "Jana"};

void appendWord(std::string& text, const std::string& word) {
  if (!text.empty()) text += ' ';
  text += word;
}

// Builds 1,000 repeatable pairs from seed 7: a name of 3 to 6 words, and a query of 1 to 3 tokens
// taken from that name's own words.
std::vector<std::pair<std::string, std::string>> makeQueries() {
  std::mt19937 random(7);
  auto pick = [&](std::size_t n) { return random() % n; };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 1000; ++i) {
    std::vector<std::string> words;
    const std::size_t count = 3 + pick(4);
    for (std::size_t w = 0; w < count; ++w)
      words.push_back(kWords[pick(kWords.size())]);
    std::string name;
    for (const auto& w : words)
      appendWord(name, w);
    std::string query;
    const std::size_t tokens = 1 + pick(3);
    for (std::size_t t = 0; t < tokens; ++t) {
      // UTF-32 makes the resize and the swap act on code points, never cutting a multi-byte
      // character.
      std::u32string token = strings::toUtf32(words[pick(words.size())]);
      // The last token keeps 1 to all of its code points; for example, "Street" may become "Str".
      if (t + 1 == tokens) token.resize(1 + pick(token.size()));            // still typing
      // For one token in four longer than three code points, the second and third are swapped:
      // "Street" becomes "Srteet". pick(4) is drawn even for short tokens.
      if (pick(4) == 0 && token.size() > 3) std::swap(token[1], token[2]);  // a typo
      appendWord(query, strings::toUtf8(token));
    }
    pairs.emplace_back(std::move(query), std::move(name));
  }
  return pairs;
}

void BM_Highlights(benchmark::State& state) {
  // Pairs and their byte total are prepared before timing, so only getHighlights is measured.
  const auto pairs = makeQueries();
  std::size_t bytes = 0;
  for (const auto& [query, name] : pairs)
    bytes += query.size() + name.size();
  for (auto _ : state) {
    for (const auto& [query, name] : pairs) {
      benchmark::DoNotOptimize(strings::getHighlights(query, name, 1));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Highlights)->Unit(benchmark::kMicrosecond);

void BM_HighlightsLongWord(benchmark::State& state) {
  std::string word;
  // A word of range(0) letters, cycling through a to z.
  for (int64_t i = 0; i < state.range(0); ++i)
    word += static_cast<char>('a' + i % 26);
  std::string typo = word;
  // One typo in the middle: at 1,000 letters, position 500 becomes '#'.
  typo[typo.size() / 2] = '#';
  for (auto _ : state)
    benchmark::DoNotOptimize(strings::getHighlights(typo, word, 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (word.size() + typo.size())));
}
// Lengths grow four times per step, so the cost curve against length shows.
BENCHMARK(BM_HighlightsLongWord)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
