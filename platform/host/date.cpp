#include "lumora/platform/host/date.hpp"

#include <cmath>

namespace lumora::host {
namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

int64_t saturatingSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

}  // namespace

Date Date::now() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return Date(since1970.count() - kReferenceSince1970 * kMicrosPerSecond);
}

// Whole seconds apart from the fraction: far from 2001 the product of all
// of it by 10^6 would round away microseconds that the real holds.
Date Date::fromSecondsSinceReference(double seconds) {
  if (std::isnan(seconds)) return earliest();
  const double whole = std::trunc(seconds);
  if (std::fabs(whole) > static_cast<double>(INT64_MAX / kMicrosPerSecond)) {
    return whole > 0 ? latest() : earliest();
  }
  return Date(saturatingSum(static_cast<int64_t>(whole) * kMicrosPerSecond,
                            std::llround((seconds - whole) * 1e6)));
}

Date Date::addingSeconds(double seconds) const {
  if (std::isnan(seconds)) return earliest();
  const double micros = std::round(seconds * 1e6);
  // From any date, 2^64 microseconds go past an end.
  if (micros >= 0x1p64) return latest();
  if (micros <= -0x1p64) return earliest();
  // Each half fits 64 bits, and both go the same way.
  const double half = std::trunc(micros / 2);
  return Date(saturatingSum(saturatingSum(micros_, static_cast<int64_t>(half)),
                            static_cast<int64_t>(micros - half)));
}

}  // namespace lumora::host
