// Times each query of a typing script and reports percentiles of one
// keystroke (10th to 99th, and the slowest) as benchmark counters, in
// microseconds (the median, 95th and slowest also in milliseconds), and the
// results a keystroke found on average. The percentiles draw the latency
// distribution of the performance page. The median, 95th and slowest in
// thread CPU time too, which other processes on a busy machine do not inflate.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace benchdata {

// CPU time of the calling thread: on a shared machine it does not count the
// time other processes hold the core.
inline double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The middle of the times (the upper middle of an even count).
inline double Median(std::vector<double> times) {
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

template <class Answer>
void RunTypingScript(benchmark::State& state, const std::vector<std::string>& script,
                     Answer&& answer) {
  for (const auto& query : script)  // warm the caches once
    answer(query);
  std::vector<double> micros, cpuMicros;
  size_t results = 0;
  for (auto _ : state) {
    for (const auto& query : script) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuMicros();
      results += answer(query);
      cpuMicros.push_back(ThreadCpuMicros() - cpuStart);
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  auto percentile = [](std::vector<double>& times, double p) {
    auto at =
        times.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(times.size() - 1));
    std::nth_element(times.begin(), at, times.end());
    return *at;
  };
  for (const int p : {10, 25, 50, 75, 90, 95, 99})
    state.counters["p" + std::to_string(p) + "_us"] = percentile(micros, p / 100.0);
  state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
  state.counters["p50_ms"] = state.counters["p50_us"] / 1000;
  state.counters["p95_ms"] = state.counters["p95_us"] / 1000;
  state.counters["max_ms"] = state.counters["max_us"] / 1000;
  state.counters["cpu_p50_ms"] = percentile(cpuMicros, 0.5) / 1000;
  state.counters["cpu_p95_ms"] = percentile(cpuMicros, 0.95) / 1000;
  state.counters["cpu_max_ms"] = *std::max_element(cpuMicros.begin(), cpuMicros.end()) / 1000;
  state.counters["keystrokes"] = static_cast<double>(script.size());
  state.counters["results"] = static_cast<double>(results) / static_cast<double>(micros.size());
}

}  // namespace benchdata
