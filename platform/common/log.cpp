/*
 * Routes every level's message through write. write hands the message to a replaceable sink or,
 * when none is set, prints it to standard error if it reaches the minimum level. The level is
 * atomic, so setLevel needs no lock. The sink sits in a mutex-guarded slot that setSink swaps and
 * write holds while writing, so lines from different threads do not interleave.
 */
#include "lumora/platform/common/log.hpp"

#include <atomic>
#include <cstdio>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {
namespace {

// Read and written without the sink's mutex.
std::atomic<LoggingLevel> minimumLevel{LoggingLevel::Info};

struct SinkSlot {
  Mutex mutex;
  Log::Sink sink LUMORA_GUARDED_BY(mutex);
};

// A function-local static, built on its first use.
SinkSlot& sinkSlot() {
  static SinkSlot slot;
  return slot;
}

const char* levelName(LoggingLevel level) {
  switch (level) {
    case LoggingLevel::Debug:
      return "debug";
    case LoggingLevel::Info:
      return "info";
    case LoggingLevel::Warning:
      return "warning";
    case LoggingLevel::Error:
      return "error";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace

void Log::debug(std::string_view message, std::optional<std::string_view> category) {
  write(LoggingLevel::Debug, message, category);
}
void Log::info(std::string_view message, std::optional<std::string_view> category) {
  write(LoggingLevel::Info, message, category);
}
void Log::warning(std::string_view message, std::optional<std::string_view> category) {
  write(LoggingLevel::Warning, message, category);
}
void Log::error(std::string_view message, std::optional<std::string_view> category) {
  write(LoggingLevel::Error, message, category);
}

void Log::setLevel(LoggingLevel level) {
  minimumLevel = level;
}

Log::Sink Log::setSink(Sink sink) {
  auto& slot = sinkSlot();
  MutexLock lock(slot.mutex);
  // Swapping hands the old sink back to the caller, who can restore it later with another setSink.
  std::swap(sink, slot.sink);
  return sink;
}

void Log::write(LoggingLevel level, std::string_view message,
                std::optional<std::string_view> category) {
  auto& slot = sinkSlot();
  // The sink runs under this lock, so a sink must not log itself, because the mutex is not
  // recursive.
  MutexLock lock(slot.mutex);
  const std::string categoryText(category.value_or(""));
  // A sink gets every message, whatever setLevel chose.
  if (slot.sink) {
    slot.sink(level, categoryText, std::string(message));
    return;
  }
  // With the level at Warning, for example, debug and info lines are dropped here.
  if (level < minimumLevel.load()) return;
  std::fprintf(stderr, "[%s] %s%s%.*s\n", levelName(level), categoryText.c_str(),
               categoryText.empty() ? "" : ": ", static_cast<int>(message.size()), message.data());
}

}  // namespace lumora::common
