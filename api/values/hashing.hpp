// Hash values combined over the fields that equality compares, in field
// order; optional fields feed a presence mark first.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace LumoraSearch {

inline void hashCombine(size_t& seed, size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Zero and negative zero hash alike, as they compare equal.
inline size_t hashDouble(double value) {
  return std::hash<double>{}(value == 0 ? 0.0 : value);
}

template <typename T, typename HashFn>
void hashOptional(size_t& seed, const std::optional<T>& value, HashFn hash) {
  hashCombine(seed, value ? 1 : 0);
  if (value) hashCombine(seed, hash(*value));
}

}  // namespace LumoraSearch
