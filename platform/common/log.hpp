// The common log: one line per message on standard error, with a hook that
// tests use to capture lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::common {

enum class LoggingLevel : uint32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
 public:
  using Sink = std::function<void(LoggingLevel, const std::string& category, const std::string&)>;

  static void debug(std::string_view message, std::optional<std::string_view> category = {});
  static void info(std::string_view message, std::optional<std::string_view> category = {});
  static void warning(std::string_view message, std::optional<std::string_view> category = {});
  static void error(std::string_view message, std::optional<std::string_view> category = {});

  // Messages below `level` are not written; Info by default.
  static void setLevel(LoggingLevel level);
  // Replaces writing to standard error; an empty sink restores it. Returns
  // the sink it replaces.
  static Sink setSink(Sink sink);

 private:
  static void write(LoggingLevel level, std::string_view message,
                    std::optional<std::string_view> category);
};

}  // namespace lumora::common
