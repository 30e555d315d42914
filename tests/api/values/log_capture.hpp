// Captures the lines of the shared public logger for one test, at the given
// global level, and restores the logger afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lumora/api/logging/logger.hpp"

namespace LumoraSearch::test {

class LogCapture {
 public:
  explicit LogCapture(LoggerLevel level = LoggerLevel::debug)
      : previousLevel_(Logger::questra().level()) {
    Logger::questra().setLevel(level);
    previousSink_ =
        Logger::questra().setSink([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LogCapture() {
    Logger::questra().setSink(previousSink_);
    Logger::questra().setLevel(previousLevel_);
  }
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  LoggerLevel previousLevel_;
  Logger::Sink previousSink_;
  std::vector<std::string> lines_;
};

}  // namespace LumoraSearch::test
