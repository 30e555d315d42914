#include "lumora/platform/common/guarded_call.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "lumora/platform/common/failure.hpp"

namespace lumora::common {
namespace {

// What each kind of throw turns into: the library's own failures keep their
// text, so a guard reports them as they are and not as unknown.
TEST(ResultGuarded, TurnsEveryThrowIntoTheCallersErrorWithItsText) {
  const auto asError = [](std::string message) { return "error: " + message; };
  struct Case {
    std::function<std::string()> work;
    std::string expected;
  };
  const Case cases[] = {
      {[] { return std::string("value"); }, "value"},
      {[]() -> std::string { throw std::range_error("bad text"); }, "error: bad text"},
      {[]() -> std::string { throw Failure("disk full"); }, "error: disk full"},
      {[]() -> std::string { throw 42; }, "error: Unknown exception"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resultGuarded(c.work, asError), c.expected);
}

}  // namespace
}  // namespace lumora::common
