// One provider used from several threads while the main queue runs on its
// own thread: every record reaches the map, the file and the interactor,
// and the notification arrives on the main queue. Processes of one
// application adding to and deleting from one history file at once: no
// record that either saved is lost, none that either deleted comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "api/records/local_data_provider.hpp"
#include "api/records/records_provider_interactor_native_core.hpp"
#include "platform/host/notification_center.hpp"
#include "tests/api/records/records_test_support.hpp"

namespace LumoraSearch {
namespace {

TEST(LocalDataProviderConcurrencyTest, ThreadsAddingToOneProvider) {
  lumora::host::test::TempFolder temp;
  lumora::host::FileManager::replaceDefault(
      std::make_shared<lumora::host::FileManager>(temp.path()));
  std::atomic<int> notifications{0};
  const auto token = lumora::host::NotificationCenter::defaultCenter()->addObserver(
      LocalDataProvider<HistoryRecord>::updateNotificationName(),
      [&](const lumora::host::Notification&) { ++notifications; });

  constexpr int kThreads = 4, kEach = 25;
  {
    LocalDataProvider<HistoryRecord> provider;
    const auto layer = std::make_shared<test::RecordingLayer>();
    provider.registerProviderInteractor(
        std::make_shared<RecordsProviderInteractorNativeCore>("history", layer));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&provider, t] {
        for (int i = 0; i < kEach; ++i) {
          provider.add(test::historyRecord(static_cast<size_t>(t * kEach + i)));
          if (i % 5 == 0) provider.recordsMap();
        }
      });
    }
    for (auto& thread : threads)
      thread.join();
    EXPECT_EQ(provider.recordsMap().size(), size_t{kThreads * kEach});
    EXPECT_EQ(layer->calls.size(), size_t{kThreads * kEach});
  }
  const auto stored = lumora::host::PropertyListDecoder::decode<std::vector<HistoryRecord>>(
      lumora::host::test::readFile(temp.path() / "historyrecords.bplist"));
  ASSERT_TRUE(stored.hasValue());
  EXPECT_EQ(stored->size(), size_t{kThreads * kEach});

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (notifications == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(notifications, 1);
  lumora::host::NotificationCenter::defaultCenter()->removeObserver(token);
  lumora::host::FileManager::replaceDefault(nullptr);
}

std::set<std::string> idsIn(const std::filesystem::path& file) {
  const auto stored = lumora::host::PropertyListDecoder::decode<std::vector<HistoryRecord>>(
      lumora::host::test::readFile(file));
  EXPECT_TRUE(stored.hasValue());
  std::set<std::string> ids;
  if (stored)
    for (const auto& record : *stored)
      ids.insert(record.id());
  return ids;
}

// After one seed record, one process adds 60 records and another deletes
// the seed and adds 60 more, each waiting for every save (fsync included):
// the file ends with all 120 and without the seed.
TEST(LocalDataProviderProcessesTest, ConcurrentWritersKeepEveryRecord) {
  lumora::host::test::TempFolder temp;
  lumora::host::FileManager::replaceDefault(
      std::make_shared<lumora::host::FileManager>(temp.path()));
  {
    LocalDataProvider<HistoryRecord> seed;
    seed.add(test::historyRecord(0, "seed"));
  }
  lumora::host::FileManager::replaceDefault(nullptr);
  const std::string folder = temp.path().string();
  test::WriterProcess first({folder, "a.", "60", "each"});
  test::WriterProcess second({folder, "b.", "60", "each", "seed"});
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);

  std::set<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    expected.insert("a." + std::to_string(i));
    expected.insert("b." + std::to_string(i));
  }
  EXPECT_EQ(idsIn(temp.path() / "historyrecords.bplist"), expected);
}

// A process that adds and returns from main at once: its records are saved
// on the way out.
TEST(LocalDataProviderProcessesTest, RecordsAreSavedAtExit) {
  lumora::host::test::TempFolder temp;
  test::WriterProcess writer({temp.path().string(), "x.", "50", "exit"});
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(idsIn(temp.path() / "historyrecords.bplist").size(), 50u);
}

}  // namespace
}  // namespace LumoraSearch
