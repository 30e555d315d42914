#include "lumora/platform/host/date.hpp"

#include <cmath>

namespace lumora::host {

Date Date::now() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return Date(since1970.count() - kReferenceSince1970 * 1'000'000);
}

// Whole seconds apart from the fraction: far from 2001 the product of all
// of it by 10^6 would round away microseconds that the real holds.
Date Date::fromSecondsSinceReference(double seconds) {
  const double whole = std::trunc(seconds);
  return Date(static_cast<int64_t>(whole) * 1'000'000 + std::llround((seconds - whole) * 1e6));
}

Date Date::addingSeconds(double seconds) const {
  return Date(micros_ + std::llround(seconds * 1e6));
}

}  // namespace lumora::host
