// One provider used from several threads while the main queue runs on its
// own thread: every record reaches the map, the file and the interactor,
// and the notification arrives on the main queue. Processes of one
// application adding to and deleting from one history file at once: no
// record that either saved is lost, none that either deleted comes back,
// whatever stood at the lock file's name; a stopped process holding the
// lock delays the others' saves and exit by a bounded time only; exit()
// from another thread while adding or while an engine starts ends the
// process cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <thread>

#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/api/records/records_provider_interactor_native_core.hpp"
#include "lumora/platform/host/notification_center.hpp"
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

// The name of each record in the history file, by id.
std::map<std::string, std::string> namesIn(const std::filesystem::path& file) {
  const auto stored = lumora::host::PropertyListDecoder::decode<std::vector<HistoryRecord>>(
      lumora::host::test::readFile(file));
  EXPECT_TRUE(stored.hasValue());
  std::map<std::string, std::string> names;
  if (stored)
    for (const auto& record : *stored)
      names.emplace(record.id(), record.name());
  return names;
}

std::set<std::string> idsIn(const std::filesystem::path& file) {
  std::set<std::string> ids;
  for (const auto& [id, name] : namesIn(file))
    ids.insert(id);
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

// A file system whose file times are whole seconds (ext4 with 128-byte
// inodes) on a loop image in `folder`, mounted while the object lives;
// `whyNot` says why there is none here.
class WholeSecondTimesFileSystem {
 public:
  explicit WholeSecondTimesFileSystem(const std::filesystem::path& folder)
      : mountPoint_(folder / "mounted") {
    if (::geteuid() != 0) {
      whyNot_ = "mounting needs root";
      return;
    }
    const auto image = folder / "ext4.img";
    lumora::host::test::writeFile(image, std::string());
    std::filesystem::resize_file(image, 32 << 20);
    std::filesystem::create_directory(mountPoint_);
    if (!run("mkfs.ext4 -q -F -I 128 '" + image.string() + "'")) {
      whyNot_ = "mkfs.ext4 cannot make an ext4 image with 128-byte inodes here";
    } else if (!run("mount -o loop '" + image.string() + "' '" + mountPoint_.string() + "'")) {
      whyNot_ = "cannot loop-mount an image here";
    }
  }
  ~WholeSecondTimesFileSystem() {
    if (!whyNot_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  WholeSecondTimesFileSystem(const WholeSecondTimesFileSystem&) = delete;
  WholeSecondTimesFileSystem& operator=(const WholeSecondTimesFileSystem&) = delete;

  const std::optional<std::string>& whyNot() const { return whyNot_; }
  const std::filesystem::path& folder() const { return mountPoint_; }

 private:
  static bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  std::filesystem::path mountPoint_;
  std::optional<std::string> whyNot_;
};

// Sleeps until just past the system clock's next whole second (the file
// times' clock may lag a tick), so that what follows shares one second.
void waitForTheNextSecond() {
  using namespace std::chrono_literals;
  std::this_thread::sleep_until(
      std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + 20ms);
}

// Another process reads the history; this process saves, and the other
// one, at once, saves changes that leave the file at its size, each on its
// own (a later save may get the inode number an earlier one freed), within
// the same second; then this process saves a change of its own. The other's
// changes are taken in, never overwritten.
void expectSameSizeChangesOfAnotherProcessKept(const std::filesystem::path& root) {
  const struct {
    std::string what;
    std::vector<std::string> changes;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"two records renamed",
       {"1=Caf\u00e8 1", "2=Caf\u00e8 2"},
       {{"poi.1", "Caf\u00e8 1"}, {"poi.2", "Caf\u00e8 2"}, {"poi.3", "Caf\u00e8 3"}}},
      {"a record deleted, another added",
       {"-1", "+4"},
       {{"poi.2", "Caf\u00e9 2"}, {"poi.3", "Caf\u00e8 3"}, {"poi.4", "Caf\u00e9 4"}}},
      // The file is removed, then made anew: this process's change comes back.
      {"all deleted, others added",
       {"*", "+4", "+5", "+6", "6=Caf\u00e8 6"},
       {{"poi.3", "Caf\u00e8 3"},
        {"poi.4", "Caf\u00e9 4"},
        {"poi.5", "Caf\u00e9 5"},
        {"poi.6", "Caf\u00e8 6"}}},
  };
  int runs = 0;
  for (const auto& [what, changes, expected] : cases) {
    SCOPED_TRACE(what);
    const auto folder = root / std::to_string(++runs);
    const auto file = folder / "historyrecords.bplist";
    lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
    LocalDataProvider<HistoryRecord> mine;
    for (size_t i = 1; i <= 3; ++i)
      mine.add(test::historyRecord(i));
    ASSERT_TRUE(mine.flush());
    std::vector<std::string> arguments = {folder.string(), "-", "0", "edit"};
    arguments.insert(arguments.end(), changes.begin(), changes.end());
    test::WriterProcess other(arguments);
    ASSERT_TRUE(other.waitUntilStopped());

    waitForTheNextSecond();
    mine.update(test::historyRecord(1));
    ASSERT_TRUE(mine.flush());
    const auto size = std::filesystem::file_size(file);
    other.signal(SIGCONT);
    ASSERT_EQ(other.wait(), 0);
    ASSERT_EQ(std::filesystem::file_size(file), size) << "the changes altered the size";

    mine.update(test::historyRecord(3, {}, "Caf\u00e8 3"));
    ASSERT_TRUE(mine.flush());
    EXPECT_EQ(namesIn(file), expected);
  }
  lumora::host::FileManager::replaceDefault(nullptr);
}

TEST(LocalDataProviderProcessesTest, SameSizeChangesOfAnotherProcessAreKept) {
  lumora::host::test::TempFolder temp;
  expectSameSizeChangesOfAnotherProcessKept(temp.path());
}

TEST(LocalDataProviderProcessesTest, SameSizeChangesOfAnotherProcessAreKeptWithWholeSecondTimes) {
  lumora::host::test::TempFolder temp;
  WholeSecondTimesFileSystem fileSystem(temp.path());
  if (fileSystem.whyNot()) GTEST_SKIP() << *fileSystem.whyNot();
  expectSameSizeChangesOfAnotherProcessKept(fileSystem.folder());
}

using Clock = std::chrono::steady_clock;

std::filesystem::path lockFileIn(const std::filesystem::path& folder) {
  return folder / "historyrecords.bplist.lock";
}

// A process holding the history file's lock, stopped: a save gives up after
// the stated wait and keeps its change, logging once; flush says so; a
// process exiting waits no longer, and a provider let go while its save
// waits says its change is lost, promising no later save. Once the holder
// is gone, the next flush saves every change.
TEST(LocalDataProviderProcessesTest, StoppedLockHolderDelaysSavesBriefly) {
  lumora::host::test::TempFolder temp;
  const auto folder = temp.path();
  test::WriterProcess holder({folder.string(), "-", "0", "hold-lock"});
  const auto givenUp = Clock::now() + std::chrono::seconds(60);
  while (lumora::host::FileLock::acquire(lockFileIn(folder), Clock::now()) &&
         Clock::now() < givenUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  holder.signal(SIGSTOP);
  // The wait, and room for a loaded machine: far less than forever.
  const auto limit = RecordFile::kLockWait + std::chrono::seconds(5);

  // The whole run of a process that adds and exits, start-up included.
  const auto exitStarted = Clock::now();
  test::WriterProcess exiting({folder.string(), "x.", "10", "exit"});
  EXPECT_EQ(exiting.wait(std::chrono::seconds(60)), 0);
  EXPECT_LT(Clock::now() - exitStarted, limit + std::chrono::seconds(6));

  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  {
    LocalDataProvider<HistoryRecord> provider;
    test::LogCapture log(LoggerLevel::error);
    provider.add(test::historyRecord(1));
    auto started = Clock::now();
    EXPECT_FALSE(provider.flush());
    EXPECT_LT(Clock::now() - started, limit);
    provider.add(test::historyRecord(2));
    started = Clock::now();
    EXPECT_FALSE(provider.flush());
    EXPECT_LT(Clock::now() - started, limit);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("Not saving Array<HistoryRecord> now, its lock is not to "
                                       "be had (another process holds it)"),
              std::string::npos)
        << log.lines().front();
    EXPECT_FALSE(std::filesystem::exists(folder / "historyrecords.bplist"));
    log.take();
    {
      LocalDataProvider<HistoryRecord> leaving;
      leaving.add(test::historyRecord(3));
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("the changes since the last save are lost"),
              std::string::npos)
        << log.lines().front();

    holder.kill();
    EXPECT_TRUE(provider.flush());
  }
  lumora::host::FileManager::replaceDefault(nullptr);
  EXPECT_EQ(idsIn(folder / "historyrecords.bplist"), (std::set<std::string>{"poi.1", "poi.2"}));
}

// A process exits while another one, awake, holds the history's lock twice
// as long as a save waits for a stopped holder, as a save of a long history
// may: the exit waits for the live holder and saves. Both changes are in the
// file, with the whole history.
TEST(LocalDataProviderProcessesTest, ExitWaitsForAnotherProcessSaving) {
  constexpr size_t kHistory = test::kLongHistory;
  lumora::host::test::TempFolder temp;
  const auto folder = temp.path();
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  {
    LocalDataProvider<HistoryRecord> seed;
    LocalDataProvider<HistoryRecord>::RecordsMap records;
    for (size_t i = 0; i < kHistory; ++i)
      records.emplace("poi." + std::to_string(i), test::historyRecord(i));
    seed.setRecordsMap(std::move(records));
    ASSERT_TRUE(seed.flush());
  }
  lumora::host::FileManager::replaceDefault(nullptr);
  const auto holding = std::chrono::milliseconds(RecordFile::kLockWait) * 2;
  test::WriterProcess saver(
      {folder.string(), "s.", "1", "slow-save", std::to_string(holding.count())});
  const auto givenUp = Clock::now() + std::chrono::seconds(60);
  while (lumora::host::FileLock::acquire(lockFileIn(folder), Clock::now()) &&
         Clock::now() < givenUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  test::WriterProcess exiting({folder.string(), "x.", "1", "exit"});
  EXPECT_EQ(exiting.wait(), 0);
  EXPECT_EQ(saver.wait(), 0);
  const auto ids = idsIn(folder / "historyrecords.bplist");
  EXPECT_EQ(ids.size(), kHistory + 2);
  EXPECT_TRUE(ids.contains("s.0"));
  EXPECT_TRUE(ids.contains("x.0"));
}

// Whatever stands at the lock file's name and cannot be locked is moved
// aside and a proper lock file made; another user's file that can be opened
// is used as it is. Two processes adding at once still keep every record: no
// save runs without the lock.
TEST(LocalDataProviderProcessesTest, UnusableLockFilesAreReplacedNotSkipped) {
  const struct {
    std::string what;
    std::function<void(const std::filesystem::path&)> make;
    bool setAside;
  } cases[] = {
      {"folder", [](const auto& lock) { std::filesystem::create_directory(lock); }, true},
      {"FIFO", [](const auto& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, true},
      {"link",
       [](const auto& lock) {
         lumora::host::test::writeFile(lock.parent_path() / "elsewhere", std::string());
         std::filesystem::create_symlink("elsewhere", lock);
       },
       true},
      {"file of another user",
       [](const auto& lock) {
         lumora::host::test::writeFile(lock, std::string());
         if (::chown(lock.c_str(), 65534, 65534) != 0) std::filesystem::remove(lock);
       },
       false},
  };
  constexpr int kEach = 40;
  for (const auto& [what, make, setAside] : cases) {
    SCOPED_TRACE(what);
    lumora::host::test::TempFolder temp;
    const auto folder = temp.path();
    std::filesystem::create_directories(folder);
    make(lockFileIn(folder));
    struct stat before {};
    if (::lstat(lockFileIn(folder).c_str(), &before) != 0) {
      GTEST_LOG_(INFO) << what << ": cannot be made here";
      continue;
    }
    test::WriterProcess first({folder.string(), "a.", std::to_string(kEach), "each"});
    test::WriterProcess second({folder.string(), "b.", std::to_string(kEach), "each"});
    EXPECT_EQ(first.wait(std::chrono::seconds(120)), 0);
    EXPECT_EQ(second.wait(std::chrono::seconds(120)), 0);
    EXPECT_EQ(idsIn(folder / "historyrecords.bplist").size(), size_t{2 * kEach});

    struct stat info {};
    ASSERT_EQ(::lstat(lockFileIn(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, setAside ? ::geteuid() : before.st_uid);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      aside += entry.path().filename().string().starts_with("historyrecords.bplist.lock.unusable-");
    EXPECT_EQ(aside, setAside ? 1 : 0);
  }
}

// A second thread calls exit() while the main thread adds, or a given number
// of milliseconds into the start of a search engine over history and
// favorites, while the services it starts are still being made: the exit
// handlers save what was added, and nothing they destroy is still in use.
// The cases of a round run at once.
TEST(LocalDataProviderProcessesTest, ExitFromAnotherThreadWhileAddingOrStarting) {
  const std::vector<std::vector<std::string>> cases = {
      {"0", "thread-exit"},       {"1", "engine-exit", "0"},  {"1", "engine-exit", "1"},
      {"1", "engine-exit", "2"},  {"1", "engine-exit", "5"},  {"1", "engine-exit", "10"},
      {"1", "engine-exit", "20"}, {"1", "engine-exit", "50"},
  };
  for (int round = 0; round < 10; ++round) {
    std::list<lumora::host::test::TempFolder> folders;
    std::list<test::WriterProcess> writers;
    for (const auto& arguments : cases) {
      std::vector<std::string> all = {folders.emplace_back().path().string(), "t."};
      all.insert(all.end(), arguments.begin(), arguments.end());
      writers.emplace_back(std::move(all));
    }
    auto writer = writers.begin();
    for (const auto& arguments : cases) {
      EXPECT_EQ((writer++)->wait(std::chrono::seconds(60)), 0)
          << "round " << round << ", " << arguments[1] << " "
          << (arguments.size() > 2 ? arguments[2] + " ms" : "");
    }
  }
}

}  // namespace
}  // namespace LumoraSearch
