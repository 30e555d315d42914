/*
 * Calls GetBuiltinSettings from eight threads at once and checks that every caller gets the same
 * SettingsHolder, loaded with its four languages.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lumora/offline/engine/language/settings.hpp"

namespace {

TEST(BuiltinSettings, ThreadsCallingFirstShareOneHolder) {
  std::vector<const search::SettingsHolder*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &search::GetBuiltinSettings(); });
  for (auto& t : threads)
    t.join();
  for (const auto* holder : seen) {
    EXPECT_EQ(holder, seen[0]);
    EXPECT_EQ(holder->languages.size(), 4u);
  }
}

}  // namespace
