// A list of at least one element.
#pragma once

#include <optional>
#include <vector>

namespace LumoraSearch {

template <typename T>
struct NonEmptyArray {
  T first;
  std::vector<T> others;

  // Nothing for an empty list.
  static std::optional<NonEmptyArray> from(const std::vector<T>& all) {
    if (all.empty()) return std::nullopt;
    return NonEmptyArray{all.front(), std::vector<T>(all.begin() + 1, all.end())};
  }
  std::vector<T> all() const {
    std::vector<T> list{first};
    list.insert(list.end(), others.begin(), others.end());
    return list;
  }
};

}  // namespace LumoraSearch
