// Lets the application stop a tile-region load it started.
#pragma once

#include <memory>

#include "lumora/platform/common/cancelable.hpp"

namespace LumoraSearch {

class SearchCancelable {
 public:
  virtual ~SearchCancelable() = default;
  virtual void cancel() = 0;
};

// A cancelable of the common tile store behind the public interface.
class CommonCancelableWrapper final : public SearchCancelable {
 public:
  explicit CommonCancelableWrapper(std::shared_ptr<lumora::common::Cancelable> cancelable)
      : cancelable(std::move(cancelable)) {}

  void cancel() override {
    if (cancelable) cancelable->cancel();
  }

  const std::shared_ptr<lumora::common::Cancelable> cancelable;
};

}  // namespace LumoraSearch
