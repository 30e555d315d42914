// The key and settings of one component-usage reporter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumora::search {

struct UserActivityReporterOptions {
  std::string accessToken;
  std::string userAgent;
  std::optional<std::string> eventsUrl;
  uint64_t sendEventsDebounce = 5;      // seconds
  uint64_t sendEventsInterval = 86400;  // seconds
  bool operator==(const UserActivityReporterOptions&) const = default;
};

}  // namespace lumora::search
