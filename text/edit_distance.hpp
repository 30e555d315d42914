// Levenshtein distance, one row of the distance table at a time, so that a
// string read code point by code point can be compared against a fixed one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace strings {

template <typename Row = std::vector<std::uint64_t>>
class StringEditDistance {
 public:
  // The row of an empty first string against a second string of `length`.
  explicit StringEditDistance(std::size_t length) : row_(length + 1) {
    std::iota(row_.begin(), row_.end(), 0);
  }

  template <typename String>
  static std::uint64_t GetEditDistance(const String& a, const String& b) {
    StringEditDistance state(b.size());
    for (const auto c : a)
      state = state.Transition(c, b);
    return state.row_.back();
  }

  // The row after reading one more code point `c` of the first string.
  template <typename Char, typename String>
  StringEditDistance Transition(Char c, const String& b) const {
    StringEditDistance next(Row(row_.size()));
    next.row_[0] = row_[0] + 1;
    for (std::size_t j = 1; j < row_.size(); ++j) {
      next.row_[j] =
          b[j - 1] == c ? row_[j - 1] : 1 + std::min({row_[j], row_[j - 1], next.row_[j - 1]});
    }
    return next;
  }

 private:
  explicit StringEditDistance(Row row) : row_(std::move(row)) {}

  Row row_;
};

}  // namespace strings
