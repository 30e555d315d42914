// What the process knows of itself: the arguments it was started with and
// the version of the operating system it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::host {

struct OperatingSystemVersion {
  int64_t majorVersion = 0;
  int64_t minorVersion = 0;
  int64_t patchVersion = 0;
  bool operator==(const OperatingSystemVersion&) const = default;
};

class ProcessInfo {
 public:
  // The command line, program first; empty when it cannot be read.
  static std::vector<std::string> arguments();
  // The kernel release's leading numbers; a missing number is 0.
  static OperatingSystemVersion operatingSystemVersion();
};

}  // namespace lumora::host
