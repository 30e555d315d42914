// One provider used from several threads while the main queue runs on its
// own thread: every record reaches the map, the file and the interactor,
// and the notification arrives on the main queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace LumoraSearch
