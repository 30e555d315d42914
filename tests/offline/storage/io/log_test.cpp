#include "lumora/offline/storage/util/log.hpp"

#include <gtest/gtest.h>

#include "tests/support/common_log_capture.hpp"

namespace {

// Each line reaches the common log at its level, in the offline index's
// category, without a prefix of its own.
TEST(Log, LevelsAndPrecision) {
  testsupport::CommonLogCapture log;
  const double third = 1.0 / 3.0;
  for (const uint8_t level :
       {utils::Log::Error, utils::Log::Warning, utils::Log::Plain, utils::Log::Silent}) {
    utils::Log(level) << "v=" << third;
  }
  EXPECT_EQ(log.take(), (std::vector<std::string>{"3 offline-index: v=0.333333333333",
                                                  "2 offline-index: v=0.333333333333",
                                                  "1 offline-index: v=0.333333333333"}));
}

TEST(Log, FlushWritesGatheredTextOnce) {
  testsupport::CommonLogCapture log;
  {
    utils::Log line(utils::Log::Plain);
    line << "a";
    line.Flush();
    line << "b";
  }
  { utils::Log nothing(utils::Log::Warning); }
  EXPECT_EQ(log.take(), (std::vector<std::string>{"1 offline-index: a", "1 offline-index: b"}));
}

}  // namespace
