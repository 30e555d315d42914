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

// The distances of the prefixes a[0, L), first <= L <= last <= |a|, to the
// whole of b, each exact when at most `bound` and bound + 1 when above it.
// Only the cells within `bound` of the diagonal are computed, so the work is
// O(last * min(|b|, 2 * bound + 1)) rather than O(last * |b|).
template <typename String>
std::vector<std::uint64_t> boundedPrefixDistances(const String& a, const String& b,
                                                  std::size_t first, std::size_t last,
                                                  std::uint64_t bound) {
  const std::size_t m = b.size();
  bound = std::min<std::uint64_t>(bound, std::max(a.size(), m));  // no distance is larger
  const std::uint64_t over = bound + 1;
  // row[j] is the distance of the prefix read so far to b[0, j), kept only
  // within the band; cells right of it still hold `over`.
  std::vector<std::uint64_t> row(m + 1, over);
  for (std::size_t j = 0; j <= std::min<std::uint64_t>(m, bound); ++j)
    row[j] = j;
  std::vector<std::uint64_t> distances;
  distances.reserve(last - first + 1);
  const auto distanceOfRow = [&](std::size_t i) {
    const std::uint64_t offDiagonal = i > m ? i - m : m - i;
    return offDiagonal <= bound ? row[m] : over;
  };
  if (first == 0) distances.push_back(distanceOfRow(0));
  for (std::size_t i = 1; i <= last; ++i) {
    const std::size_t lo = i > bound ? static_cast<std::size_t>(i - bound) : 0;
    const std::size_t hi = static_cast<std::size_t>(std::min<std::uint64_t>(m, i + bound));
    if (lo <= m) {
      std::uint64_t diagonal = lo > 0 ? row[lo - 1] : row[0];
      std::uint64_t left = over;
      std::size_t j = lo;
      if (lo == 0) {
        row[0] = left = i;
        j = 1;
      }
      for (; j <= hi; ++j) {
        const std::uint64_t up = row[j];
        const std::uint64_t value =
            b[j - 1] == a[i - 1] ? diagonal : 1 + std::min({up, diagonal, left});
        diagonal = up;
        row[j] = left = std::min(value, over);
      }
    }
    if (i >= first) distances.push_back(distanceOfRow(i));
  }
  return distances;
}

}  // namespace strings
