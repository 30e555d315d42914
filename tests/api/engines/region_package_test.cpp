// Region packages that are hostile or large, loaded through the public tile
// store: special files and links inside a package, lists and tiles over their
// caps, redirects, stuck files on every thread, cancels mid-load, and the
// memory a large package costs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "lumora/api/engines/tile_region_load_options_builder.hpp"
#include "lumora/platform/common/thread_pool.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/api/engines/region_package.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/process_memory.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace common = lumora::common;
using Case = TileRegionError::Case;
using test::LoadJournal;

// 256 << 20 is 268,435,456 bytes, the 256 MB named in the refusal message. Tests go one byte over
// it to trip the cap.
constexpr uint64_t kMaxTileBytes = 256u << 20;
// 1 << 20 is 1,048,576 bytes, the 1 MB list cap named in the message.
constexpr uint64_t kMaxListBytes = 1u << 20;

// FIFOs a test made. Going, it lets go of any reader still stuck opening one,
// so that a regression fails the test instead of hanging the process.
class Fifos {
 public:
  Fifos() = default;
  Fifos(const Fifos&) = delete;
  Fifos& operator=(const Fifos&) = delete;
  // A non-blocking open for writing succeeds only while some reader has the FIFO open. That open
  // completes the reader's blocked open, and the immediate close gives the reader end of file.
  // With no reader the open fails, and the path is skipped.
  ~Fifos() {
    for (const auto& path : paths_) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
  void make(const fs::path& path) {
    // Removes whatever the package already wrote at that name, because mkfifo fails on an existing
    // path.
    fs::remove(path);
    // On failure ASSERT only returns from make, so the path is not recorded for the destructor.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    paths_.push_back(path);
  }

 private:
  std::vector<fs::path> paths_;
};

// Answers `size` zero bytes without holding them.
void answerZeros(httplib::Response& response, size_t size) {
  // The provider is called again with a growing offset, and each call writes at most 64 KiB. For
  // size 1,048,577, the call at offset 1,048,576 writes exactly one byte.
  response.set_content_provider(
      size, "application/octet-stream", [size](size_t offset, size_t, httplib::DataSink& sink) {
        // Static, so one 64 KiB buffer serves every chunk of every response instead of being built
        // per call.
        static const std::string zeros(1 << 16, '\0');
        return sink.write(zeros.data(), std::min(zeros.size(), size - offset));
      });
}

class RegionPackageTest : public ::testing::Test {
 protected:
  // root_ is a fresh temp folder named by a UUID, so tests never see each other's packages. The
  // destructor removes it along with the store inside it.
  RegionPackageTest() { fs::create_directories(root_); }
  ~RegionPackageTest() override { fs::remove_all(root_); }

  static common::TileRegionLoadOptions from(std::string source) {
    // Only the source varies between loads; everything else is what the builder returns for these
    // empty arguments, which must succeed for the dereference below.
    auto options = buildTileRegionLoadOptions({}, {}, {}, false, {}, {});
    options->source = std::move(source);
    return *options;
  }

  // The journal lives as long as the load may still report to it.
  std::shared_ptr<SearchCancelable> start(const std::string& source,
                                          const std::shared_ptr<LoadJournal>& journal,
                                          std::function<void(uint64_t)> onProgress = {}) {
    // Every load uses the id "region", which lets the memory test find its folder. Both callbacks
    // hold the journal's shared pointer, so a late report still has somewhere to go.
    return store_->loadTileRegion(
        "region", from(source),
        [journal, onProgress](const common::TileRegionLoadProgress& p) {
          journal->progress(p);
          // The hook gets only the completed count; the cancel test acts when it sees 1.
          if (onProgress) onProgress(p.completedTileCount);
        },
        [journal](auto r) { journal->finish(std::move(r)); });
  }

  // Loads `source` and expects it refused with `message`.
  void expectRefused(const std::string& source, const std::string& message) {
    auto journal = std::make_shared<LoadJournal>();
    start(source, journal);
    const auto result = journal->wait();
    // Stops before error() would be read from a successful result.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Case::other);
    EXPECT_EQ(result.error().message, message);
  }

  // A package of `count` small tiles in a new folder.
  fs::path writePackage(const std::string& name, int count = 2) {
    test::RegionPackage package;
    // Coordinates {6, 0, i} differ only in the last field, so each tile gets its own file name and
    // small contents such as "tile 0".
    for (int i = 0; i < count; ++i)
      package.add({6, 0, static_cast<uint32_t>(i)}, "tile " + std::to_string(i));
    package.writeTo(root_ / name);
    return root_ / name;
  }

  static std::string tileName(uint32_t index) {
    // Uses the same variant and coordinates as writePackage, so a test can spoil or check one tile
    // by its index.
    return common::bindings::tileFileName(test::RegionPackage::kPlaces, {6, 0, index});
  }

  // What the store folder holds: region folders and anything left over.
  std::vector<std::string> storeEntries() const {
    std::vector<std::string> names;
    // With the error_code form, a store folder that was never made yields an empty list instead of
    // an exception. That is what a refused load must leave behind.
    std::error_code error;
    for (fs::directory_iterator it(root_ / "store", error), end; !error && it != end;
         it.increment(error))
      names.push_back(it->path().filename().string());
    return names;
  }

  // Declared before store_ so it is initialized first, because store_ builds its path from it.
  const fs::path root_ =
      fs::temp_directory_path() / ("lumora-packages-" + common::util::generateUUID());
  std::shared_ptr<SearchTileStore> store_ =
      std::make_shared<SearchTileStore>("token", root_ / "store");
};

// Each case spoils tile 1 or the list of a fresh two-tile package. The load must then fail with
// exactly that message and leave the store empty.
TEST_F(RegionPackageTest, FilesThatAreNotRegularOrTooLargeAreRefusedByName) {
  const auto list = std::string(common::bindings::kRegionPackageList);
  Fifos fifos;
  const struct {
    std::string name;
    std::function<void(const fs::path&)> spoil;
    std::string message;
  } cases[] = {
      {"tile is a FIFO", [&](const fs::path& p) { fifos.make(p / tileName(1)); },
       "Bad region package: tile " + tileName(1) + " is not a regular file"},
      {"tile links to a file outside",
       [](const fs::path& p) {
         fs::remove(p / tileName(1));
         // The link points outside the package. The expected message shows the link itself is
         // refused rather than followed.
         fs::create_symlink("/etc/passwd", p / tileName(1));
       },
       "Bad region package: tile " + tileName(1) + " is not a regular file"},
      {"tile is a folder",
       [](const fs::path& p) {
         fs::remove(p / tileName(1));
         fs::create_directory(p / tileName(1));
       },
       "Bad region package: tile " + tileName(1) + " is not a regular file"},
      {"tile over the cap",
       [](const fs::path& p) { fs::resize_file(p / tileName(1), kMaxTileBytes + 1); },
       "Bad region package: tile " + tileName(1) + " is over 256 MB"},
      {"list is a FIFO", [&](const fs::path& p) { fifos.make(p / list); },
       "Bad region package: tiles.list is not a regular file"},
      {"list links to a device",
       [&](const fs::path& p) {
         fs::remove(p / list);
         fs::create_symlink("/dev/zero", p / list);
       },
       "Bad region package: tiles.list is not a regular file"},
      {"list over the cap",
       [&](const fs::path& p) {
         // Appending 1,048,576 newlines to a list that already names two tiles puts it just over
         // kMaxListBytes.
         std::ofstream(p / list, std::ios::app) << std::string(kMaxListBytes, '\n');
       },
       "Bad region package: tiles.list is over 1 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = writePackage(c.name);
    c.spoil(folder);
    expectRefused(folder.string(), c.message);
    // Checked after each case, so a leftover folder is blamed on the case that made it.
    EXPECT_EQ(storeEntries(), std::vector<std::string>{});
  }
}

// A region the store could not keep is refused before anything is fetched:
// no progress is told for tiles that would have nowhere to go.
TEST_F(RegionPackageTest, ALoadTheStoreCannotKeepFailsBeforeAnyProgress) {
  const auto package = writePackage("good");
  // A plain file where a folder is needed makes creating root_/a-file/store fail with ENOTDIR. The
  // text of that error ends the expected message.
  std::ofstream(root_ / "a-file") << "not a folder";
  const struct {
    const char* what;
    fs::path store;
    std::string id;
    std::string message;
  } cases[] = {
      {"store folder cannot be made", root_ / "a-file" / "store", "region",
       "Cannot create the tile store folder: Not a directory"},
      {"id too long for a folder name", root_ / "store", std::string(300, 'r'),
       "Region id is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new store over its own folder.
    const auto store = std::make_shared<SearchTileStore>("token", c.store);
    const auto journal = std::make_shared<LoadJournal>();
    store->loadTileRegion(
        c.id, from(package.string()),
        [journal](const common::TileRegionLoadProgress& p) { journal->progress(p); },
        [journal](auto r) { journal->finish(std::move(r)); });
    const auto result = journal->wait();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    // Lock, because the store's threads append steps under this mutex.
    std::lock_guard lock(journal->mutex);
    // Not even a first report such as 0 of 2 may appear.
    EXPECT_EQ(journal->steps, (std::vector<std::pair<uint64_t, uint64_t>>{}));
  }
  EXPECT_EQ(storeEntries(), std::vector<std::string>{});
}

// Loads stuck on special files would take every thread of the shared pool,
// and a good load after them would never run.
TEST_F(RegionPackageTest, SpecialFilesOnEveryThreadLeaveRoomForAGoodLoad) {
  Fifos fifos;
  // One more load than the pool has threads. If each stuck load held a pool thread, the good load
  // would never get one.
  const size_t stuck = common::ThreadPool::defaultThreadCount() + 1;
  std::vector<std::shared_ptr<LoadJournal>> journals;
  for (size_t i = 0; i < stuck; ++i) {
    const auto folder = writePackage("fifo-" + std::to_string(i));
    // Alternates the FIFO between the list and tile 0, so stalls happen both while reading the
    // list and while reading a tile.
    fifos.make(folder /
               (i % 2 == 0 ? std::string(common::bindings::kRegionPackageList) : tileName(0)));
    journals.push_back(std::make_shared<LoadJournal>());
    start(folder.string(), journals.back());
  }
  auto good = std::make_shared<LoadJournal>();
  start(writePackage("good").string(), good);

  // One shared deadline bounds the whole test at 10 s, instead of 10 s for each journal.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  const auto result = good->waitUntil(deadline);
  EXPECT_TRUE(result) << result.error().message;
  for (auto& journal : journals) {
    const auto refused = journal->waitUntil(deadline);
    ASSERT_FALSE(refused);
    // Every stuck load must still end, refused by file type. Matching on ends_with accepts both
    // the list message and the tile message.
    EXPECT_TRUE(refused.error().message.ends_with("is not a regular file"))
        << refused.error().message;
  }
}

TEST_F(RegionPackageTest, CancelEndsALoadPromptlyAndLeavesNothing) {
  // From a folder, between two tiles.
  {
    auto journal = std::make_shared<LoadJournal>();
    // The progress hook needs the handle that start returns, but start may report before it
    // returns. handle.get() blocks until set_value hands the handle over.
    std::promise<std::shared_ptr<SearchCancelable>> cancelable;
    auto handle = cancelable.get_future().share();
    cancelable.set_value(
        start(writePackage("folder", 3).string(), journal, [handle](uint64_t done) {
          // Cancels once the first of three tiles is done, so the last recorded step is 1 of 3.
          if (done == 1) handle.get()->cancel();
        }));
    const auto result = journal->wait();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Case::canceled);
    EXPECT_EQ(journal->steps.back(), std::make_pair(uint64_t{1}, uint64_t{3}));
  }
  // Over HTTP, in the middle of a tile that the server holds back.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  test::RegionPackage package;
  package.add({6, 0, 0}, "held back");
  // The list is answered at once. A tile sends one 64 KiB chunk, and on the next call blocks until
  // released (or 10 s), then ends the stream by returning false.
  lumora::test::LoopbackServer server([&](const auto& request, auto& response) {
    if (request.path.ends_with(std::string(common::bindings::kRegionPackageList)))
      return response.set_content(package.list, "text/plain");
    response.set_content_provider(1 << 20, "application/octet-stream",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    // A nonzero offset means the first chunk has gone out, so the
                                    // load is in the middle of a tile.
                                    if (offset > 0) {
                                      std::unique_lock lock(mutex);
                                      changed.wait_for(lock, 10s, [&] { return released; });
                                      return false;
                                    }
                                    static const std::string chunk(1 << 16, 't');
                                    return sink.write(chunk.data(), chunk.size());
                                  });
  });
  auto journal = std::make_shared<LoadJournal>();
  const auto load = start(server.url("/pkg"), journal);
  // Two requests: the list, then the tile. The 50 ms sleep gives the first chunk time to reach the
  // store before the cancel.
  ASSERT_TRUE(server.waitForRequests(2));
  std::this_thread::sleep_for(50ms);
  load->cancel();
  // The result is awaited while the tile is still held back, so only the cancel can end the load
  // within 5 s.
  const auto result = journal->waitUntil(std::chrono::steady_clock::now() + 5s);
  {
    // Releasing afterwards lets the server's handler return so the server can stop.
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Case::canceled);
  EXPECT_EQ(storeEntries(), std::vector<std::string>{});
}

TEST_F(RegionPackageTest, HttpAnswersThatAreNotTheFileNameWhatIsWrong) {
  test::RegionPackage package;
  package.add({6, 0, 0}, "tile");
  // Requests arrive as prefix plus "/" plus file name, and the prefix picks the fault. /long sends
  // a list one byte over the cap, /moved a 302 for the tile, /huge a tile one byte over, and any
  // other prefix a 404 for the tile.
  lumora::test::LoopbackServer server([&](const auto& request, auto& response) {
    const bool list = request.path.ends_with(std::string(common::bindings::kRegionPackageList));
    if (request.path.starts_with("/long/") && list) return answerZeros(response, kMaxListBytes + 1);
    if (list) return response.set_content(package.list, "text/plain");
    // The expected message reports the 302 status itself, not anything fetched from /elsewhere.
    if (request.path.starts_with("/moved/")) return response.set_redirect("/elsewhere");
    // Streamed through answerZeros, so the server never holds 256 MB.
    if (request.path.starts_with("/huge/")) return answerZeros(response, kMaxTileBytes + 1);
    response.status = 404;
  });
  const struct {
    std::string prefix;
    std::string message;
  } cases[] = {
      {"/long", "Bad region package: tiles.list is over 1 MB"},
      {"/moved", "Region package answered HTTP 302 for tile " + tileName(0)},
      {"/huge", "Bad region package: tile " + tileName(0) + " is over 256 MB"},
      {"/missing", "Region package is missing tile " + tileName(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    expectRefused(server.url(c.prefix), c.message);
  }
  EXPECT_EQ(storeEntries(), std::vector<std::string>{});
}

// Tiles go to disk as they arrive: a load costs less memory than one tile.
TEST_F(RegionPackageTest, APackageLoadKeepsNoTileInMemory) {
  // Three tiles of 24 MiB each. Holding even one of them in memory would push the peak past
  // kTileBytes.
  constexpr size_t kTileBytes = 24u << 20;
  constexpr uint32_t kTiles = 3;
  test::RegionPackage package;
  for (uint32_t i = 0; i < kTiles; ++i)
    package.add({6, 0, i}, "");
  const auto folder = root_ / "large";
  package.writeTo(folder);
  for (uint32_t i = 0; i < kTiles; ++i)
    fs::resize_file(folder / tileName(i), kTileBytes);  // sparse: no disk, no memory
  // Every tile request gets 24 MiB of streamed zeros, so both sources deliver the same sizes.
  lumora::test::LoopbackServer server([&](const auto& request, auto& response) {
    if (request.path.ends_with(std::string(common::bindings::kRegionPackageList)))
      return response.set_content(package.list, "text/plain");
    answerZeros(response, kTileBytes);
  });

  for (const auto& source : {folder.string(), server.url("/large")}) {
    SCOPED_TRACE(source);
    // Resetting the high-water mark makes VmHWM measure this load only. Where a reset is
    // impossible, the test skips rather than compare against an earlier peak.
    if (!lumora::test::resetPeakResident())
      GTEST_SKIP() << "the peak resident size cannot be reset here";
    // statusKb gives kB, and shifting left by 10 gives bytes, e.g. 1,000 kB becomes 1,024,000
    // bytes.
    const uint64_t before = lumora::test::statusKb("VmRSS:") << 10;
    auto journal = std::make_shared<LoadJournal>();
    start(source, journal);
    const auto result = journal->wait();
    ASSERT_TRUE(result) << result.error().message;
    // The peak minus the resident size before the load must stay under one tile's 25,165,824
    // bytes.
    EXPECT_LT((lumora::test::statusKb("VmHWM:") << 10) - before, kTileBytes);
    // Both sources load under the id "region", so each pass checks the same folder.
    const auto region = root_ / "store" / common::bindings::regionFolderName("region");
    for (uint32_t i = 0; i < kTiles; ++i)
      EXPECT_EQ(fs::file_size(region / tileName(i)), kTileBytes);
  }
}

}  // namespace
}  // namespace LumoraSearch
