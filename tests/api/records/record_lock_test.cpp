// The history provider over lock files that get in a save's way: one the
// user may only read still locks; one whose aside name cannot be used, or
// one a folder the user may not write cannot hold, fails the save at once,
// with a log line that gives the system's reason and promises nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/platform/host/regular_file.hpp"
#include "tests/api/records/records_test_support.hpp"

namespace LumoraSearch {
namespace {

using test::historyRecord;
using HistoryProvider = LocalDataProvider<HistoryRecord>;
using Clock = std::chrono::steady_clock;

class RecordLockTest : public test::RecordsFixture {
 protected:
  static std::filesystem::path lockFileIn(const std::filesystem::path& folder) {
    return folder / "historyrecords.bplist.lock";
  }
};

TEST_F(RecordLockTest, ALockFileTheUserMayOnlyReadStillLetsSavesThrough) {
  std::filesystem::create_directories(folder());
  lumora::host::test::writeFile(lockFileIn(folder()), std::string());
  ::chmod(lockFileIn(folder()).c_str(), 0400);
  EXPECT_TRUE(lumora::host::test::runAsPlainUser(temp_.path(), [&] {
    const auto lock = lumora::host::fileIdentity(lockFileIn(folder()));
    test::LogCapture log(LoggerLevel::error);
    {
      HistoryProvider provider;
      provider.add(historyRecord(1));
      EXPECT_TRUE(provider.flush());
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_EQ(HistoryProvider().recordsMap().size(), 1u);
    EXPECT_EQ(lumora::host::fileIdentity(lockFileIn(folder())), lock);
  }));
}

// The records folder's path is so long that the lock file's name fits but
// no aside name does, and a folder stands where the lock file should be.
TEST_F(RecordLockTest, AnAsideNameTooLongFailsTheSaveAtOnce) {
  constexpr size_t kFolderLength = 4050;
  auto deep = temp_.path();
  while (deep.string().size() + 1 + 200 < kFolderLength)
    deep /= std::string(200, 'd');
  deep /= std::string(kFolderLength - deep.string().size() - 1, 'e');
  std::filesystem::create_directories(lockFileIn(deep));
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(deep));

  test::LogCapture log(LoggerLevel::error);
  const auto started = Clock::now();
  HistoryProvider provider;
  provider.add(historyRecord(1));
  EXPECT_FALSE(provider.flush());
  EXPECT_LT(Clock::now() - started, RecordFile::kLockWait);
  EXPECT_EQ(provider.recordsMap().size(), 1u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("File name too long"), std::string::npos) << log.lines()[0];
  EXPECT_EQ(log.lines()[0].find("saved with the next change"), std::string::npos) << log.lines()[0];
  EXPECT_TRUE(std::filesystem::is_directory(lockFileIn(deep)));
}

// The history is there but no lock file, and the user may not write the
// folder: the history is read; each save, the one at the provider's end
// included, fails at once (the folder refuses the lock file, no wait for
// another process), logged once while the provider lives, the records kept
// in memory, and once more at its end, saying they are lost.
TEST_F(RecordLockTest, AFolderTheUserMayNotWriteFailsTheSaveAtOnce) {
  {
    HistoryProvider provider;
    provider.add(historyRecord(1));
    ASSERT_TRUE(provider.flush());
  }
  std::filesystem::remove(lockFileIn(folder()));
  EXPECT_TRUE(lumora::host::test::runAsPlainUser(temp_.path(), [&] {
    ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
    if (::access(folder().c_str(), W_OK) == 0) GTEST_SKIP() << "folder modes bind no one here";
    test::LogCapture log(LoggerLevel::error);
    {
      HistoryProvider provider;
      EXPECT_EQ(provider.recordsMap().size(), 1u);
      provider.add(historyRecord(2));
      EXPECT_FALSE(provider.flush());
      provider.add(historyRecord(3));
      EXPECT_FALSE(provider.flush());
      EXPECT_EQ(provider.recordsMap().size(), 3u);
    }
    ASSERT_EQ(log.lines().size(), 2u);
    for (const auto& line : log.lines()) {
      EXPECT_NE(line.find("Permission denied"), std::string::npos) << line;
      EXPECT_EQ(line.find("another process"), std::string::npos) << line;
      EXPECT_EQ(line.find("saved with the next change"), std::string::npos) << line;
    }
    EXPECT_NE(log.lines()[1].find("the changes since the last save are lost"), std::string::npos)
        << log.lines()[1];
    ::chmod(folder().c_str(), 0700);
  }));
  EXPECT_FALSE(std::filesystem::exists(lockFileIn(folder())));
}

}  // namespace
}  // namespace LumoraSearch
