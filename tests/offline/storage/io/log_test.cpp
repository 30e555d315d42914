#include "offline/storage/util/log.hpp"

#include <gtest/gtest.h>

namespace {

std::string Logged(uint8_t level, double value) {
  testing::internal::CaptureStderr();
  { utils::Log(level) << "v=" << value; }
  return testing::internal::GetCapturedStderr();
}

TEST(Log, PrefixesAndPrecisionByLevel) {
  const double third = 1.0 / 3.0;
  EXPECT_EQ(Logged(utils::Log::Error, third), "ERROR! v=0.333333333333\n");
  EXPECT_EQ(Logged(utils::Log::Warning, third), "WARNING! v=0.333333333333\n");
  EXPECT_EQ(Logged(utils::Log::Plain, third), "v=0.333333333333\n");
  EXPECT_EQ(Logged(utils::Log::Silent, third), "");
}

TEST(Log, FlushWritesGatheredTextOnce) {
  testing::internal::CaptureStderr();
  {
    utils::Log line(utils::Log::Plain);
    line << "a";
    line.Flush();
    line << "b";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ab\n");
}

}  // namespace
