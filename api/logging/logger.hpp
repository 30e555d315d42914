// api/logging: the public layer's own logger.
//
// One line per message on standard output, "level:category >>> message",
// filtered by a global threshold and optional per-category thresholds. The
// shared logger also writes the lines of the layers below (see logger.cpp).
// The thresholds are atomic so that the application may change them while
// other threads log; tests capture the lines through a sink.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {

enum class LoggerLevel { debug, info, warning, error, disabled };

enum class LogCategory { defaultCategory, userRecords, telemetry };

// "default", "user-records", "telemetry".
std::string_view rawValue(LogCategory category);
// "debug", "info", "warning", "error", "disabled".
std::string_view name(LoggerLevel level);

class Logger {
 public:
  using Sink = std::function<void(const std::string& line)>;

  Logger(std::string subsystem, LoggerLevel level);

  // The shared logger of the public layer: subsystem "questra", level warning.
  static Logger& questra();

  const std::string& subsystem() const { return subsystem_; }
  LoggerLevel level() const { return level_.load(std::memory_order_relaxed); }
  void setLevel(LoggerLevel level) { level_.store(level, std::memory_order_relaxed); }
  // The category's own threshold, else the global one.
  LoggerLevel level(LogCategory category) const;
  void set(LoggerLevel level, LogCategory category);

  void debug(std::string_view message, LogCategory category = LogCategory::defaultCategory);
  void info(std::string_view message, LogCategory category = LogCategory::defaultCategory);
  void warning(std::string_view message, LogCategory category = LogCategory::defaultCategory);
  void error(std::string_view message, LogCategory category = LogCategory::defaultCategory);
  void log(LoggerLevel level, std::string_view message,
           LogCategory category = LogCategory::defaultCategory);

  // Where lines go instead of standard output (the line has no line end);
  // nothing restores standard output. Returns the sink it replaces.
  Sink setSink(Sink sink);

 private:
  static constexpr int kUnset = -1;

  std::string subsystem_;
  std::atomic<LoggerLevel> level_;
  std::array<std::atomic<int>, 3> categoryLevels_;
  lumora::common::Mutex sinkMutex_;
  Sink sink_ LUMORA_GUARDED_BY(sinkMutex_);
};

}  // namespace LumoraSearch
