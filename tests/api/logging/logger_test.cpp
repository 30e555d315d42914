// The public logger: thresholds per category and globally, the line layout,
// and threshold changes racing with logging threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/common/log.hpp"

namespace LumoraSearch {
namespace {

// A logger for subsystem "test" with a warning threshold, whose sink keeps every formatted line.
// The sink captures this, so a copied or moved Captured would still write into the original's
// lines.
struct Captured {
  Logger logger{"test", LoggerLevel::warning};
  std::vector<std::string> lines;
  Captured() {
    logger.setSink([this](const std::string& line) { lines.push_back(line); });
  }
};

TEST(LoggerTest, ThresholdsDecideWhatIsWritten) {
  struct Case {
    const char* name;
    LoggerLevel global;
    std::vector<std::pair<LogCategory, LoggerLevel>> categories;
    LoggerLevel level;
    LogCategory category;
    bool written;
  };
  using L = LoggerLevel;
  using C = LogCategory;
  // A category's own threshold replaces the global one in both directions: error hides a warning,
  // and debug lets info through under a global error. A global threshold of disabled silences even
  // a category set to debug, and a message at level disabled is never written.
  const std::vector<Case> cases = {
      {"default info", L::warning, {}, L::info, C::defaultCategory, false},
      {"default warning", L::warning, {}, L::warning, C::defaultCategory, true},
      {"default error", L::warning, {}, L::error, C::telemetry, true},
      {"global debug", L::debug, {}, L::debug, C::userRecords, true},
      {"category stricter", L::info, {{C::telemetry, L::error}}, L::warning, C::telemetry, false},
      {"other category", L::info, {{C::telemetry, L::error}}, L::warning, C::defaultCategory, true},
      {"category looser", L::error, {{C::userRecords, L::debug}}, L::info, C::userRecords, true},
      {"global disabled",
       L::disabled,
       {{C::userRecords, L::debug}},
       L::error,
       C::userRecords,
       false},
      {"message disabled", L::debug, {}, L::disabled, C::defaultCategory, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new logger, so no threshold carries over from the previous case.
    Captured captured;
    captured.logger.setLevel(c.global);
    // set takes the level first and the category second.
    for (auto [category, level] : c.categories)
      captured.logger.set(level, category);
    captured.logger.log(c.level, "m", c.category);
    EXPECT_EQ(captured.lines.size(), c.written ? 1u : 0u);
  }
}

TEST(LoggerTest, LineLayoutAndSharedInstance) {
  Captured captured;
  captured.logger.warning("records file unreadable", LogCategory::userRecords);
  captured.logger.error("x");
  // A line reads "level:category >>> message", and a message logged without a category goes under
  // "default".
  EXPECT_EQ(captured.lines,
            (std::vector<std::string>{"warning:user-records >>> records file unreadable",
                                      "error:default >>> x"}));
  // Before any set, a category reports the logger's global threshold.
  EXPECT_EQ(captured.logger.level(LogCategory::telemetry), LoggerLevel::warning);
  captured.logger.set(LoggerLevel::debug, LogCategory::telemetry);
  EXPECT_EQ(captured.logger.level(LogCategory::telemetry), LoggerLevel::debug);
  EXPECT_EQ(Logger::questra().subsystem(), "questra");
  EXPECT_EQ(Logger::questra().level(), LoggerLevel::warning);
}

// Four writers log info to telemetry while the main thread keeps flipping the global and telemetry
// thresholds. The test checks only that the run finishes and that the count stays within what was
// attempted.
TEST(LoggerTest, LevelsChangeWhileOtherThreadsLog) {
  Logger logger("race", LoggerLevel::warning);
  std::atomic<size_t> written{0};
  logger.setSink([&written](const std::string&) { ++written; });
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The lambdas hold logger and stop by reference; both outlive the threads because they are
    // joined below.
    writers.emplace_back([&] {
      for (int i = 0; i < 20000 && !stop; ++i)
        logger.info("line", LogCategory::telemetry);
    });
  }
  for (int i = 0; i < 20000; ++i) {
    logger.setLevel(i % 2 ? LoggerLevel::debug : LoggerLevel::error);
    logger.set(i % 3 ? LoggerLevel::info : LoggerLevel::disabled, LogCategory::telemetry);
  }
  stop = true;
  for (auto& writer : writers)
    writer.join();
  // Each writer makes at most 20000 attempts, so 4 × 20000 = 80000 lines is the most that can be
  // written.
  EXPECT_LE(written.load(), 80000u);
}

// The layers below log through the common log: the shared logger writes
// their lines, under its own thresholds and to its own sink.
TEST(LoggerTest, TheLayersBelowWriteThroughTheSharedLogger) {
  std::vector<std::string> lines;
  // setSink returns the sink it replaces, which is restored below so other tests keep the shared
  // logger's own output.
  const auto previousSink =
      Logger::questra().setSink([&lines](const std::string& line) { lines.push_back(line); });
  // Info is under the shared logger's warning threshold, so this line is dropped. The second
  // argument is written as a "tile-store: " prefix on the message, while the category stays
  // default.
  lumora::common::Log::info("below the threshold", "tile-store");
  lumora::common::Log::warning("Cannot remove /x: busy", "tile-store");
  lumora::common::Log::error("Dispatch group left more often than entered");
  // Raising the default category to error hides the next warning; the threshold goes back to
  // warning right after it.
  Logger::questra().set(LoggerLevel::error, LogCategory::defaultCategory);
  lumora::common::Log::warning("below the category's threshold", "http");
  Logger::questra().set(LoggerLevel::warning, LogCategory::defaultCategory);
  Logger::questra().setSink(previousSink);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "warning:default >>> tile-store: Cannot remove /x: busy",
                       "error:default >>> Dispatch group left more often than entered"}));
}

}  // namespace
}  // namespace LumoraSearch
