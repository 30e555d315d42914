#include "lumora/platform/host/date.hpp"

#include <cmath>

namespace lumora::host {

Date Date::now() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return Date(since1970.count() - kReferenceSince1970 * 1'000'000);
}

Date Date::fromSecondsSinceReference(double seconds) {
  return Date(std::llround(seconds * 1e6));
}

Date Date::addingSeconds(double seconds) const {
  return Date(micros_ + std::llround(seconds * 1e6));
}

}  // namespace lumora::host
