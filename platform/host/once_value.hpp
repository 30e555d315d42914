// A value made once per holder, on first demand, even when several threads
// ask for it first at the same time; later demands see the same value.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace lumora::host {

template <typename T>
class OnceValue {
 public:
  template <typename Make>
  const T& get(Make&& make) {
    std::call_once(flag_, [&] { value_.emplace(std::forward<Make>(make)()); });
    return *value_;
  }

 private:
  std::once_flag flag_;
  std::optional<T> value_;
};

}  // namespace lumora::host
