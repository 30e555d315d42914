// Times each query of a typing script and reports percentiles of one
// keystroke (10th to 99th, and the slowest) as benchmark counters, in
// microseconds (the median, 95th and slowest also in milliseconds), and the
// results a keystroke found on average. The percentiles draw the latency
// distribution of the performance page.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace benchdata {

template <class Answer>
void RunTypingScript(benchmark::State& state, const std::vector<std::string>& script,
                     Answer&& answer) {
  for (const auto& query : script)  // warm the caches once
    answer(query);
  std::vector<double> micros;
  size_t results = 0;
  for (auto _ : state) {
    for (const auto& query : script) {
      const auto start = std::chrono::steady_clock::now();
      results += answer(query);
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  auto percentile = [&](double p) {
    auto at =
        micros.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(micros.size() - 1));
    std::nth_element(micros.begin(), at, micros.end());
    return *at;
  };
  for (const int p : {10, 25, 50, 75, 90, 95, 99})
    state.counters["p" + std::to_string(p) + "_us"] = percentile(p / 100.0);
  state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
  state.counters["p50_ms"] = state.counters["p50_us"] / 1000;
  state.counters["p95_ms"] = state.counters["p95_us"] / 1000;
  state.counters["max_ms"] = state.counters["max_us"] / 1000;
  state.counters["keystrokes"] = static_cast<double>(script.size());
  state.counters["results"] = static_cast<double>(results) / static_cast<double>(micros.size());
}

}  // namespace benchdata
