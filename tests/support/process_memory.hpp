// This process's resident memory as the system counts it, for tests and
// benchmarks that bound what an operation costs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace lumora::test {

// A kilobyte field of /proc/self/status ("VmRSS:", "VmHWM:"); 0 when absent.
inline uint64_t statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      uint64_t kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// Makes the peak resident size ("VmHWM:") start again from the current one;
// false where the system does not allow it.
inline bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

}  // namespace lumora::test
