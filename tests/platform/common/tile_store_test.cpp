/*
 * Exercises the tile store against real temporary folders. It covers byte-exact round trips,
 * errors for missing things, confinement of odd ids to the root, whole replacement of regions,
 * permissions, lifetime of loaded descriptors, call ordering, concurrent loads, one store per
 * folder, options, the default data location, and observer notifications. TileStoreTest gives each
 * test a fresh folder path and a store created for it; the folder itself does not exist until the
 * first write. Most calls go through the blocking helpers, which also check that each answer
 * arrives once and on another thread.
 */
#include "lumora/platform/common/bindings/tile_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "tests/platform/common/tile_store_calls.hpp"

namespace lumora::common::bindings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

const TileVariant kSearch{2, "dataset", "v1"};
const TileVariant kPlaces{2, "places", "v7"};
// kOther differs from kSearch only in its first field, so a store that ignored that field would
// mix their tiles.
const TileVariant kOther{1, "dataset", "v1"};

// One kSearch tile at (6, 1, 2), the smallest region most tests need.
RegionContents oneTile(std::string bytes) {
  return {{kSearch, {{TileCoord{6, 1, 2}, TileBytes{std::move(bytes)}}}}};
}

class TileStoreTest : public testing::Test {
 protected:
  TempFolder temp_;
  // Members initialize in declaration order: temp_ must exist before root_ is derived from it, and
  // root_ before store_ is created for it.
  fs::path root_ = temp_.path() / "store";
  std::shared_ptr<TileStore> store_ = TileStore::createForPath(root_);
};

// Covers inline bytes with NUL and line breaks, a 200000-byte tile copied from a source file
// (larger than one read chunk), an empty tile, and a second variant in the same region.
TEST_F(TileStoreTest, GivesBackEveryTileByteForByte) {
  const fs::path source = temp_.path() / "source.bin";
  const std::string sourceBytes(200000, '\xA5');
  std::ofstream(source, std::ios::binary) << sourceBytes;
  // The s suffix keeps the leading NUL; a plain literal would make an empty string.
  const std::string binary = "\0\x01\xff index \n\r"s;
  ASSERT_TRUE(put(*store_, "alps",
                  {{kSearch,
                    {{TileCoord{6, 0, 0}, TileBytes{binary}},
                     {TileCoord{14, 8714, 5412}, TileSourceFile{source}},
                     {TileCoord{14, 8714, 5413}, TileBytes{""}}}},
                   {kOther, {{TileCoord{6, 0, 0}, TileBytes{"other kind"}}}}}));

  EXPECT_EQ(regionIds(*store_), std::vector<std::string>{"alps"});
  const auto tiles = groupTiles(*store_, "alps");
  ASSERT_TRUE(tiles);
  EXPECT_EQ(*tiles, (GroupTiles{{kOther, {{6, 0, 0}}},
                                {kSearch, {{6, 0, 0}, {14, 8714, 5412}, {14, 8714, 5413}}}}));
  EXPECT_EQ(loadBytes(*store_, kSearch, {6, 0, 0}), binary);
  EXPECT_EQ(loadBytes(*store_, kSearch, {14, 8714, 5412}), sourceBytes);
  EXPECT_EQ(loadBytes(*store_, kSearch, {14, 8714, 5413}), "");
  EXPECT_EQ(loadBytes(*store_, kOther, {6, 0, 0}), "other kind");
}

TEST_F(TileStoreTest, AnswersMissingThingsWithErrors) {
  // Listing before anything was written gives an empty list, not an error.
  EXPECT_EQ(regionIds(*store_), std::vector<std::string>{});  // no folder yet
  ASSERT_TRUE(put(*store_, "alps", oneTile("bytes")));

  const auto missingRegion = groupTiles(*store_, "andes");
  ASSERT_FALSE(missingRegion);
  EXPECT_EQ(missingRegion.error().type, TileStoreErrorType::NotFound);
  // One coordinate the region lacks, then the stored coordinate under a variant the region lacks
  // and under one differing only in its first field.
  for (const auto& [variant, coord] : std::vector<std::pair<TileVariant, TileCoord>>{
           {kSearch, {6, 1, 3}}, {kPlaces, {6, 1, 2}}, {kOther, {6, 1, 2}}}) {
    const auto missingTile = load(*store_, variant, coord);
    ASSERT_FALSE(missingTile);
    EXPECT_EQ(missingTile.error().type, TileStoreErrorType::NotFound);
  }
  const auto missingRemoval = remove(*store_, "andes");
  ASSERT_FALSE(missingRemoval);
  // Region calls answer with the region error enum, while group and tile calls answer with the
  // store error enum.
  EXPECT_EQ(missingRemoval.error().type, TileRegionErrorType::DoesNotExist);
}

TEST_F(TileStoreTest, OddRegionIdsStayInsideTheRoot) {
  // Ids aimed at leaving the root or clashing: separators, dot names, absolute and parent paths, a
  // backslash, text that looks like an encoded name, control bytes and non-ASCII text.
  const std::vector<std::string> ids = {
      "",      "/",        ".",         "..",           "../escape", "a/b",    "%2F", "/etc/passwd",
      "..\\x", "region_x", "  spaced ", "\x01\x7f\xfe", "日本/東京", ".hidden"};
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(put(*store_, ids[i], oneTile("tile of " + std::to_string(i)))) << ids[i];
  }

  // Nothing beside the root, and inside it only region folders holding tile files.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // For a root of 4 path components, a region folder must have 5 and a tile file 6, so any
    // nested or escaped path fails the check.
    const auto depth = std::distance(root_.begin(), root_.end());
    EXPECT_EQ(std::distance(entry.path().begin(), entry.path().end()),
              depth + (entry.is_directory() ? 1 : 2))
        << entry.path();
  }
  auto listed = regionIds(*store_);
  auto sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  // The listing comes back sorted by id.
  EXPECT_EQ(listed, sorted);
  for (const auto& id : ids) {
    const auto tiles = groupTiles(*store_, id);
    ASSERT_TRUE(tiles) << id;
    EXPECT_EQ(*tiles, (GroupTiles{{kSearch, {{6, 1, 2}}}})) << id;
  }
  for (const auto& id : ids)
    EXPECT_TRUE(remove(*store_, id)) << id;
  // Removing a region also removes its folder, leaving the root empty.
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(TileStoreTest, FailedPutLeavesTheStoreAsItWas) {
  ASSERT_TRUE(put(*store_, "alps", oneTile("old")));
  // A 250-byte dataset name pushes the tile file name past the usual 255-byte limit on one name;
  // the 300-byte id below does the same for a folder name.
  const TileVariant longNamed{2, std::string(250, 'd'), "v1"};
  const struct {
    const char* name;
    std::string id;
    RegionContents contents;
  } cases[] = {
      {"missing source file",
       "alps",
       {{kSearch,
         {{TileCoord{6, 1, 2}, TileBytes{"new"}},
          {TileCoord{6, 1, 3}, TileSourceFile{temp_.path() / "missing"}}}}}},
      {"variant too long for a file name",
       "alps",
       {{kSearch, {{TileCoord{6, 1, 2}, TileBytes{"new"}}}},
        {longNamed, {{TileCoord{6, 1, 2}, TileBytes{"new"}}}}}},
      {"id too long for a folder name", std::string(300, 'a'), oneTile("new")},
  };
  for (const auto& c : cases) {
    // Each case fails partway through a write, yet the earlier "alps" must still list, hold its
    // one tile and give "old".
    const auto result = put(*store_, c.id, c.contents);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().type, TileRegionErrorType::Other) << c.name;
    EXPECT_EQ(regionIds(*store_), std::vector<std::string>{"alps"}) << c.name;
    EXPECT_EQ(groupTiles(*store_, "alps").value(), (GroupTiles{{kSearch, {{6, 1, 2}}}})) << c.name;
    EXPECT_EQ(loadBytes(*store_, kSearch, {6, 1, 2}), "old") << c.name;
    // No staging folder is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(TileStoreTest, FoldersItMakesAreTheUsersAlone) {
  const fs::path root = temp_.path() / "data" / "tile-store";
  const auto store = TileStore::createForPath(root);
  ASSERT_TRUE(put(*store, "alps", oneTile("x")));
  // The missing parent "data" counts too: every folder the store creates gets owner-only
  // permissions.
  for (const fs::path& folder : {temp_.path() / "data", root, root / regionFolderName("alps")}) {
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
}

TEST_F(TileStoreTest, PutReplacesTheWholeRegion) {
  ASSERT_TRUE(put(*store_, "alps",
                  {{kSearch, {{TileCoord{6, 1, 2}, TileBytes{"old"}}}},
                   {kPlaces, {{TileCoord{5, 1, 1}, TileBytes{"gone"}}}}}));
  // The second put drops the kPlaces tile rather than merging it with the new contents.
  ASSERT_TRUE(put(*store_, "alps", {{kSearch, {{TileCoord{6, 1, 2}, TileBytes{"new"}}}}}));

  EXPECT_EQ(groupTiles(*store_, "alps").value(), (GroupTiles{{kSearch, {{6, 1, 2}}}}));
  EXPECT_EQ(loadBytes(*store_, kSearch, {6, 1, 2}), "new");
  EXPECT_FALSE(load(*store_, kPlaces, {5, 1, 1}));
  // No staging or replaced folder is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// Readers never block on or follow what sits in a region folder under a
// tile's name: only a plain file is a tile.
TEST_F(TileStoreTest, LoadOfATileThatIsNoPlainFileAnswersAnError) {
  ASSERT_TRUE(put(*store_, "alps", oneTile("alps")));
  // The second region gives the symlink a real tile as its target, so even a link to a valid tile
  // must not count as one.
  ASSERT_TRUE(put(*store_, "andes", {{kSearch, {{TileCoord{6, 1, 3}, TileBytes{"andes"}}}}}));
  const fs::path folder = root_ / regionFolderName("alps");
  const TileCoord fifo{7, 0, 0}, subfolder{7, 0, 1}, link{7, 0, 2};
  // Opening a FIFO for reading blocks until a writer appears, so a load that opened it would hang
  // the test.
  ASSERT_EQ(::mkfifo((folder / tileFileName(kSearch, fifo)).c_str(), 0600), 0);
  fs::create_directory(folder / tileFileName(kSearch, subfolder));
  fs::create_symlink(root_ / regionFolderName("andes") / tileFileName(kSearch, {6, 1, 3}),
                     folder / tileFileName(kSearch, link));

  for (const TileCoord& coord : {fifo, subfolder, link}) {
    const auto result = load(*store_, kSearch, coord);
    ASSERT_TRUE(result) << coord.y;
    // These answer success carrying TileStoreDataError, unlike a missing tile, which answers a
    // NotFound error.
    EXPECT_TRUE((*result)->is<TileStoreDataError>()) << coord.y;
  }
  EXPECT_EQ(loadBytes(*store_, kSearch, {6, 1, 2}), "alps");
  EXPECT_EQ(loadBytes(*store_, kSearch, {6, 1, 3}), "andes");
}

TEST_F(TileStoreTest, LoadedTileOutlivesItsRegion) {
  ASSERT_TRUE(put(*store_, "alps", oneTile("still readable")));
  const auto loaded = load(*store_, kSearch, {6, 1, 2});
  ASSERT_TRUE(loaded);

  // The open descriptor keeps the file's data readable after its name is removed.
  ASSERT_TRUE(remove(*store_, "alps"));
  EXPECT_EQ(regionIds(*store_), std::vector<std::string>{});
  EXPECT_FALSE(groupTiles(*store_, "alps"));
  EXPECT_FALSE(load(*store_, kSearch, {6, 1, 2}));
  const int fd = (*loaded)->get<TileStoreDataFile>().getFileDescriptor();
  // readAll uses pread from offset 0, so the earlier read position does not matter.
  EXPECT_EQ(readAll(fd), "still readable");
  EXPECT_EQ(::write(fd, "x", 1), -1);  // read-only
}

TEST_F(TileStoreTest, TileDataClosesItsDescriptorWhenItGoes) {
  ASSERT_TRUE(put(*store_, "alps", oneTile("bytes")));
  auto loaded = load(*store_, kSearch, {6, 1, 2});
  ASSERT_TRUE(loaded);
  const int fd = (*loaded)->get<TileStoreDataFile>().getFileDescriptor();
  ASSERT_NE(::fcntl(fd, F_GETFD), -1);
  // Dropping the held data must close its descriptor, so F_GETFD then fails.
  loaded.value().reset();
  // Nothing else opens files meanwhile, so the number is not reused.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(TileStoreTest, TileDataOfAnotherKindThrowsOnAccess) {
  // Builds the blob kind directly, so access as another kind can be tried without a store.
  const TileStoreData blob(std::in_place_type<TileStoreDataBlob>);
  EXPECT_TRUE(blob.is<TileStoreDataBlob>());
  EXPECT_FALSE(blob.is<TileStoreDataFile>());
  try {
    blob.get<TileStoreDataFile>();
    FAIL() << "no exception";
  } catch (const BadTileDataAccess& e) {
    EXPECT_STREQ(e.what(), "in get<T>()");
  }
}

TEST_F(TileStoreTest, WritesApplyInCallOrder) {
  Answer<RegionResult> last;
  // Only the last call has a callback. That it sees "alps" as "third" and "andes" present shows
  // the store applied every earlier write, in call order.
  store_->putTileRegion("alps", oneTile("first"));
  store_->putTileRegion("alps", oneTile("second"));
  store_->removeTileRegion("andes");
  store_->putTileRegion("andes", oneTile("andes"));
  store_->removeTileRegion("alps");
  store_->putTileRegion("alps", oneTile("third"), last.callback());
  ASSERT_TRUE(last.get());
  EXPECT_EQ(regionIds(*store_), (std::vector<std::string>{"alps", "andes"}));
  EXPECT_EQ(loadBytes(*store_, kSearch, {6, 1, 2}), "third");  // "alps" sorts first
}

TEST_F(TileStoreTest, AnswersEachOfManyConcurrentLoadsOnce) {
  ASSERT_TRUE(put(*store_, "alps", oneTile("tile")));
  // 6 threads of 100 loads: 600 answers expected.
  constexpr int kThreads = 6;
  constexpr int kLoadsEach = 100;
  std::mutex mutex;
  std::condition_variable allAnswered;
  std::map<uint64_t, int> answers;
  std::set<uint64_t> issued;
  int found = 0;
  std::vector<std::thread> loaders;
  for (int t = 0; t < kThreads; ++t) {
    loaders.emplace_back([&, t] {
      for (int i = 0; i < kLoadsEach; ++i) {
        // (i + t) % 2 alternates over each thread's 100 loads, so 50 of them ask for the stored y
        // = 2 and 50 for the missing y = 3: 300 found of 600.
        const TileCoord coord{6, 1, static_cast<uint32_t>(2 + (i + t) % 2)};  // half are missing
        const uint64_t id = store_->loadTile(kSearch, coord, {}, [&](uint64_t loadId, auto result) {
          std::lock_guard lock(mutex);
          ++answers[loadId];
          if (result) ++found;
          allAnswered.notify_all();
        });
        // A callback can run before its id is recorded here, so answers are compared with issued
        // only after every thread has joined.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(issued.insert(id).second) << "load id given twice: " << id;
      }
    });
  }
  for (auto& loader : loaders)
    loader.join();
  std::unique_lock lock(mutex);
  // Joining the threads only ensures every load was started; callbacks may still be pending, so
  // the test waits for all 600.
  ASSERT_TRUE(allAnswered.wait_for(lock, kPatience,
                                   [&] { return answers.size() == kThreads * kLoadsEach; }));
  for (const auto& [id, count] : answers) {
    EXPECT_EQ(count, 1) << id;
    EXPECT_TRUE(issued.count(id)) << id;
  }
  EXPECT_EQ(found, kThreads * kLoadsEach / 2);
}

TEST_F(TileStoreTest, FolderGivesOneStoreWhileItLives) {
  EXPECT_EQ(TileStore::createForPath(root_), store_);
  // A trailing "." and empty component still name the same folder and give the same store.
  EXPECT_EQ(TileStore::createForPath(root_ / "." / ""), store_);
  EXPECT_NE(TileStore::createForPath(temp_.path() / "elsewhere"), store_);
  std::weak_ptr<TileStore> first = store_;
  // Once the test drops its only reference the store is gone, so a later call for the folder must
  // make a new one.
  store_.reset();
  EXPECT_TRUE(first.expired());
  EXPECT_NE(TileStore::createForPath(root_), nullptr);
}

TEST_F(TileStoreTest, KeepsOptionsPerKeyAndDomain) {
  EXPECT_EQ(store_->getOption(TileStoreOptions::LumoraAccessToken, TileDataDomain::Search),
            std::nullopt);
  store_->setOption(TileStoreOptions::LumoraAPIURL, TileDataDomain::Search, "https://api.test");
  store_->setOption(TileStoreOptions::LumoraAccessToken, TileDataDomain::Search, "token-1");
  // A second set for the same key and domain replaces the first; another domain sees none of it.
  store_->setOption(TileStoreOptions::LumoraAccessToken, TileDataDomain::Search, "token-2");
  EXPECT_EQ(store_->getOption(TileStoreOptions::LumoraAPIURL, TileDataDomain::Search),
            "https://api.test");
  EXPECT_EQ(store_->getOption(TileStoreOptions::LumoraAccessToken, TileDataDomain::Search),
            "token-2");
  EXPECT_EQ(store_->getOption(TileStoreOptions::LumoraAccessToken, TileDataDomain{0}),
            std::nullopt);
}

TEST(DefaultTileStore, LivesInTheUserDataFolder) {
  TempFolder temp;
  const char* previous = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::optional<std::string> saved = previous ? std::optional(previous) : std::nullopt;
  ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  const auto store = TileStore::create();
  // The variable is restored right after create, and the root must still point at the temporary
  // folder, so the root is fixed when the store is created.
  saved ? ::setenv("XDG_DATA_HOME", saved->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(store->root(), temp.path() / "lumora" / "tile-store");
  EXPECT_FALSE(fs::exists(store->root()));  // made on the first write only
}

// With neither an absolute XDG_DATA_HOME nor HOME there is no data folder:
// the default store makes, lists and removes nothing in the current folder,
// and a put or load into it fails saying why.
TEST(DefaultTileStore, WithoutADataFolderKeepsNothingInTheCurrentOne) {
  TempFolder temp;
  // A region folder in the current folder that the store must not take for its own.
  const fs::path strayRegion = temp.path() / regionFolderName("alps");
  fs::create_directory(strayRegion);
  std::ofstream(strayRegion / tileFileName(kSearch, {6, 1, 2})) << "stray";
  // The current folder, for as long as this lives.
  struct CurrentFolder {
    explicit CurrentFolder(const fs::path& folder) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous); }
    // This is initialized before the constructor body changes folder, so the destructor returns to
    // where the test began.
    const fs::path previous = fs::current_path();
  };
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto dataHome = saved("XDG_DATA_HOME");
  const auto home = saved("HOME");
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  };

  const struct {
    const char* what;
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
  } cases[] = {
      {"neither set", std::nullopt, std::nullopt},
      {"relative values", "share", "home"},
      {"empty values", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Scoped to one case, so the current folder is restored at the end of each pass.
    const CurrentFolder inTemp(temp.path());
    restore("XDG_DATA_HOME", c.dataHome);
    restore("HOME", c.home);
    const auto store = TileStore::create();
    // The environment is restored before any ASSERT can return from the test, so a failure never
    // leaves it changed.
    restore("XDG_DATA_HOME", dataHome);
    restore("HOME", home);

    const auto put = bindings::put(*store, "alps", oneTile("bytes"));
    ASSERT_FALSE(put);
    EXPECT_NE(put.error().message.find("no folder"), std::string::npos) << put.error().message;
    Answer<RegionResult> loaded;
    TileRegionLoadOptions options;
    // The source is never contacted; the load's message equaling the put's shows it failed on the
    // missing folder first.
    options.source = "https://127.0.0.1:1/never-asked";
    store->loadTileRegion("alps", options, {}, loaded.callback());
    const auto load = loaded.get();
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error().message, put.error().message);

    EXPECT_EQ(regionIds(*store), std::vector<std::string>{});
    const auto tiles = groupTiles(*store, "alps");
    ASSERT_FALSE(tiles);
    EXPECT_EQ(tiles.error().type, TileStoreErrorType::NotFound);
    const auto tile = bindings::load(*store, kSearch, {6, 1, 2});
    ASSERT_FALSE(tile);
    EXPECT_EQ(tile.error().type, TileStoreErrorType::NotFound);
    const auto removed = remove(*store, "alps");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().type, TileRegionErrorType::DoesNotExist);
  }
  // The temporary folder still holds only the stray region, which still holds its one file.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(strayRegion), fs::directory_iterator()), 1);
}

// Records what the store tells, and lets a test act from inside a notification.
class RecordingObserver : public TileStoreObserver {
 public:
  std::function<void(const std::string&)> onNotified;

  void onRegionLoadProgress(const std::string&, const TileRegionLoadProgress&) override {}
  void onRegionLoadFinished(const std::string& id, const RegionResult& region) override {
    record("finished " + id + (region ? "" : " with error"));
  }
  void onRegionRemoved(const std::string& id) override { record("removed " + id); }
  void onRegionGeometryChanged(const std::string&, const feature::value&) override {}
  void onRegionMetadataChanged(const std::string&, const feature::value&) override {}

  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(std::string event) {
    {
      std::lock_guard lock(mutex_);
      EXPECT_NE(std::this_thread::get_id(), testThread_);
      events_.push_back(event);
    }
    if (onNotified) onNotified(event);
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
  // Captured at construction, which happens on the test thread.
  const std::thread::id testThread_ = std::this_thread::get_id();
};

TEST_F(TileStoreTest, TellsObserversOfFinishedAndRemovedRegionsBeforeTheCaller) {
  auto observer = std::make_shared<RecordingObserver>();
  store_->addObserver(observer);
  // Adding the same observer twice must still give one event per action.
  store_->addObserver(observer);  // held once

  ASSERT_TRUE(put(*store_, "alps", oneTile("x")));
  EXPECT_EQ(observer->events(), std::vector<std::string>{"finished alps"});
  // A failed put is still told, marked with error; a failed remove tells nothing.
  ASSERT_FALSE(put(*store_, std::string(300, 'a'), oneTile("x")));
  ASSERT_TRUE(remove(*store_, "alps"));
  ASSERT_FALSE(remove(*store_, "alps"));  // nothing removed, nothing told
  EXPECT_EQ(
      observer->events(),
      (std::vector<std::string>{
          "finished alps", "finished " + std::string(300, 'a') + " with error", "removed alps"}));
  store_->removeObserver(observer);
  ASSERT_TRUE(put(*store_, "andes", oneTile("x")));
  // After removal no further events arrive.
  EXPECT_EQ(observer->events().size(), 3u);
}

TEST_F(TileStoreTest, ObserversChangedDuringANotificationCountFromTheNext) {
  auto first = std::make_shared<RecordingObserver>();
  auto second = std::make_shared<RecordingObserver>();
  auto late = std::make_shared<RecordingObserver>();
  // Runs during the first notification; the removals and addition take effect from the next one,
  // so second still hears "alps" and late hears only "andes".
  first->onNotified = [&](const std::string&) {
    store_->removeObserver(first);
    store_->removeObserver(second);
    store_->addObserver(late);
  };
  store_->addObserver(first);
  store_->addObserver(second);

  ASSERT_TRUE(put(*store_, "alps", oneTile("x")));
  ASSERT_TRUE(put(*store_, "andes", oneTile("x")));
  EXPECT_EQ(first->events(), std::vector<std::string>{"finished alps"});
  EXPECT_EQ(second->events(), std::vector<std::string>{"finished alps"});
  EXPECT_EQ(late->events(), std::vector<std::string>{"finished andes"});
}

TEST_F(TileStoreTest, ThrowingObserverOrCallbackHarmsNoOneElse) {
  auto throwing = std::make_shared<RecordingObserver>();
  // The throwing observer comes first, so quiet being told shows a throw does not stop the
  // observers after it.
  throwing->onNotified = [](const std::string&) { throw std::runtime_error("observer failure"); };
  auto quiet = std::make_shared<RecordingObserver>();
  store_->addObserver(throwing);
  store_->addObserver(quiet);

  store_->putTileRegion("alps", oneTile("x"),
                        [](RegionResult) { throw std::runtime_error("callback failure"); });
  store_->listGroups(TileStoreGroupType::Region,
                     [](auto) { throw std::runtime_error("callback failure"); });
  // The blocking put and the listing show the store still works after observers and callbacks
  // threw.
  ASSERT_TRUE(put(*store_, "andes", oneTile("x")));
  EXPECT_EQ(quiet->events(), (std::vector<std::string>{"finished alps", "finished andes"}));
  EXPECT_EQ(regionIds(*store_), (std::vector<std::string>{"alps", "andes"}));
}

}  // namespace
}  // namespace lumora::common::bindings
