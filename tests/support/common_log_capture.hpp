// Captures the common log's lines for one test, as "level category: message"
// (levels by number: 0 debug .. 3 error), and restores the sink before it.
#pragma once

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
          lines_.push_back(std::to_string(static_cast<int>(level)) + " " + category + ": " +
                           message);
        })) {}
  ~CommonLogCapture() { lumora::common::Log::setSink(std::move(previous_)); }
  CommonLogCapture(const CommonLogCapture&) = delete;
  CommonLogCapture& operator=(const CommonLogCapture&) = delete;

  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  lumora::common::Log::Sink previous_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
