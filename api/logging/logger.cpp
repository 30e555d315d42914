/*
 * Implements threshold filtering, line formatting and delivery to a sink or standard output, and
 * bridges the common log of lower layers into the shared logger. Per-category thresholds are
 * atomic ints in which kUnset means "follow the global level", so setting and reading them needs
 * no lock. Only the sink sits behind a mutex.
 */
#include "lumora/api/logging/logger.hpp"

#include <cstdio>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {
namespace {

// The common levels have no disabled value, so the bridge never forwards one. An unnamed value
// falls through to error.
LoggerLevel levelOf(lumora::common::LoggingLevel level) {
  switch (level) {
    case lumora::common::LoggingLevel::Debug:
      return LoggerLevel::debug;
    case lumora::common::LoggingLevel::Info:
      return LoggerLevel::info;
    case lumora::common::LoggingLevel::Warning:
      return LoggerLevel::warning;
    case lumora::common::LoggingLevel::Error:
      return LoggerLevel::error;
  }
  return LoggerLevel::error;
}

// The layers below log through the common log; from the moment the library
// is loaded their lines come to the shared logger, in the default category,
// led by the layer's own category, so one threshold and one sink serve all.
[[maybe_unused]] const bool lowerLayersLogHere = [] {
  // Runs during static initialization of this file. For example, category "core" with message "x"
  // becomes the line "core: x" in the default category.
  lumora::common::Log::setSink([](lumora::common::LoggingLevel level, const std::string& category,
                                  const std::string& message) {
    Logger::questra().log(levelOf(level), category.empty() ? message : category + ": " + message);
  });
  return true;
}();

}  // namespace

std::string_view rawValue(LogCategory category) {
  switch (category) {
    case LogCategory::defaultCategory:
      return "default";
    case LogCategory::userRecords:
      return "user-records";
    case LogCategory::telemetry:
      return "telemetry";
  }
  return "default";
}

std::string_view name(LoggerLevel level) {
  switch (level) {
    case LoggerLevel::debug:
      return "debug";
    case LoggerLevel::info:
      return "info";
    case LoggerLevel::warning:
      return "warning";
    case LoggerLevel::error:
      return "error";
    case LoggerLevel::disabled:
      return "disabled";
  }
  return "disabled";
}

Logger::Logger(std::string subsystem, LoggerLevel level)
    : subsystem_(std::move(subsystem)), level_(level) {
  // Every category starts unset, so until set is called, level(category) returns the global
  // threshold.
  for (auto& categoryLevel : categoryLevels_)
    categoryLevel.store(kUnset);
}

// Never destroyed: a thread still running when the process exits may log.
Logger& Logger::questra() {
  // Never destroyed: library threads may still log while the process exits.
  static Logger& shared = *new Logger("questra", LoggerLevel::warning);
  return shared;
}

LoggerLevel Logger::level(LogCategory category) const {
  // Relaxed loads: another thread may see a changed threshold slightly late, but always as a whole
  // value.
  const int own = categoryLevels_[static_cast<size_t>(category)].load(std::memory_order_relaxed);
  return own == kUnset ? level() : static_cast<LoggerLevel>(own);
}

void Logger::set(LoggerLevel level, LogCategory category) {
  categoryLevels_[static_cast<size_t>(category)].store(static_cast<int>(level),
                                                       std::memory_order_relaxed);
}

void Logger::debug(std::string_view message, LogCategory category) {
  log(LoggerLevel::debug, message, category);
}
void Logger::info(std::string_view message, LogCategory category) {
  log(LoggerLevel::info, message, category);
}
void Logger::warning(std::string_view message, LogCategory category) {
  log(LoggerLevel::warning, message, category);
}
void Logger::error(std::string_view message, LogCategory category) {
  log(LoggerLevel::error, message, category);
}

// The enum order debug < info < warning < error < disabled drives this test. A global level of
// disabled silences even categories with their own threshold. Example: global warning with
// telemetry set to debug writes a debug telemetry line but drops a debug default line.
void Logger::log(LoggerLevel level, std::string_view message, LogCategory category) {
  if (level == LoggerLevel::disabled || level < this->level(category) ||
      this->level() == LoggerLevel::disabled) {
    return;
  }
  std::string line;
  // The longest prefix is "warning" (7) + ":" (1) + "user-records" (12) + " >>> " (5) = 25 bytes,
  // so it fits within 32 without regrowing.
  line.reserve(message.size() + 32);
  line.append(name(level)).append(":").append(rawValue(category)).append(" >>> ").append(message);
  // Holding the lock through the sink call or the write keeps lines from different threads whole.
  // It also stops setSink from swapping the sink while the sink is running.
  lumora::common::MutexLock lock(sinkMutex_);
  if (sink_) {
    sink_(line);
    return;
  }
  // Only standard output gets a line end; a sink receives the bare line.
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

Logger::Sink Logger::setSink(Sink sink) {
  lumora::common::MutexLock lock(sinkMutex_);
  std::swap(sink, sink_);
  return sink;
}

}  // namespace LumoraSearch
