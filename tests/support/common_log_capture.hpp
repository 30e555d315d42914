// Captures the common log's lines for one test, as "level category: message"
// (levels by number: 0 debug .. 3 error), and restores the sink before it.
// Lines may come from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lumora/platform/common/log.hpp"

namespace testsupport {

class CommonLogCapture {
 public:
  CommonLogCapture()
      : previous_(lumora::common::Log::setSink([this](lumora::common::LoggingLevel level,
                                                      const std::string& category,
                                                      const std::string& message) {
          std::lock_guard lock(mutex_);
          lines_.push_back(std::to_string(static_cast<int>(level)) + " " + category + ": " +
                           message);
        })) {}
  ~CommonLogCapture() { lumora::common::Log::setSink(std::move(previous_)); }
  CommonLogCapture(const CommonLogCapture&) = delete;
  CommonLogCapture& operator=(const CommonLogCapture&) = delete;

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

  // The lines taken so far that hold every one of `parts`.
  template <typename... Parts>
  size_t count(const Parts&... parts) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
      return ((line.find(parts) != std::string::npos) && ...);
    }));
  }

 private:
  lumora::common::Log::Sink previous_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
