// Double to integer truncation that never invokes undefined behaviour: values
// beyond either end saturate to that end; NaN becomes the type's lowest value.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kvist::util {

template <class Int>
Int TruncateSaturated(double v) {
  constexpr double kLimit = -static_cast<double>(std::numeric_limits<Int>::min());
  if (v >= kLimit) return std::numeric_limits<Int>::max();
  if (!(v > -kLimit - 1.0)) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

// Truncated toward zero to 64 bits, of which the low 32 are kept.
inline uint32_t TruncateLow32(double v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(TruncateSaturated<int64_t>(v)));
}

}  // namespace kvist::util
