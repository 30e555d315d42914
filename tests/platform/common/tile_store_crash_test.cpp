// What a process that dies while writing to a tile store leaves behind: the
// region it was replacing, old or new but whole, and scratch folders that the
// next store to open the folder removes without harming a write still going
// on elsewhere. The writer is a child process that stops itself after a given
// number of disk steps.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "tests/platform/common/tagged_region.hpp"
#include "tests/platform/common/tile_store_calls.hpp"

extern char** environ;

namespace lumora::common::bindings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for the child to end (or stop, with WUNTRACED); kills one that takes
// longer than any write could.
int waitFor(pid_t pid, int options = 0) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  while (::waitpid(pid, &status, options | WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  return status;
}

pid_t startWriter(const fs::path& root, const std::string& tag, uint32_t firstY, int stopAfter = 0,
                  const char* signal = "KILL") {
  std::vector<std::string> args = {
      LUMORA_TILE_STORE_CRASH_WRITER, root.string(), tag, std::to_string(firstY),
      std::to_string(stopAfter),      signal};
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

bool finished(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<TileVariant, TileCoords> tilesOf(const RegionContents& contents) {
  std::map<TileVariant, TileCoords> tiles;
  for (const auto& [variant, coords] : contents) {
    for (const auto& [coord, content] : coords)
      tiles[variant].insert(coord);
  }
  return tiles;
}

std::vector<std::string> folderNames(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The region holds one of the two versions whole; says which.
std::string expectOneVersionWhole(TileStore& store) {
  const auto tiles = groupTiles(store, "alps");
  if (!tiles) return "none";
  const bool isNew = *tiles == tilesOf(taggedRegion("new", 2));
  const RegionContents version = isNew ? taggedRegion("new", 2) : taggedRegion("old", 1);
  EXPECT_EQ(*tiles, tilesOf(version));
  for (const auto& [coord, content] : version.at(kTaggedVariant)) {
    EXPECT_EQ(loadBytes(store, kTaggedVariant, coord), std::get<TileBytes>(content).bytes);
  }
  return isNew ? "new" : "old";
}

TEST(TileStoreCrash, ReplacementKilledAfterAnyStepLeavesTheOldOrTheNewRegion) {
  constexpr int kMostSteps = 32;
  std::set<std::string> seen;
  for (int step = 1; step <= kMostSteps; ++step) {
    TempFolder temp;
    const fs::path root = temp.path() / "store";
    ASSERT_TRUE(finished(waitFor(startWriter(root, "old", 1))));
    const int status = waitFor(startWriter(root, "new", 2, step, "KILL"));
    ASSERT_TRUE(finished(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));

    // This process has no store of the folder yet, so this one opens it anew.
    const auto store = TileStore::createForPath(root);
    EXPECT_EQ(regionIds(*store), std::vector<std::string>{"alps"}) << "killed after step " << step;
    seen.insert(expectOneVersionWhole(*store));
    EXPECT_EQ(folderNames(root), std::vector<std::string>{regionFolderName("alps")})
        << "killed after step " << step;
    if (finished(status)) {
      EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
      return;
    }
  }
  FAIL() << "the write took more than " << kMostSteps << " steps";
}

TEST(TileStoreCrash, OpeningTheFolderLeavesAWriteOfAnotherProcessAlone) {
  TempFolder temp;
  const fs::path root = temp.path() / "store";
  ASSERT_TRUE(finished(waitFor(startWriter(root, "old", 1))));
  for (int step = 1; step <= 3; ++step) {  // staging made, one tile written, two
    const pid_t writer = startWriter(root, "new", 2, step, "STOP");
    ASSERT_TRUE(WIFSTOPPED(waitFor(writer, WUNTRACED))) << step;
    TileStore::createForPath(root);  // opens the folder while the write is under way
    ::kill(writer, SIGCONT);
    EXPECT_TRUE(finished(waitFor(writer))) << step;
  }
  const auto store = TileStore::createForPath(root);
  EXPECT_EQ(expectOneVersionWhole(*store), "new");
  EXPECT_EQ(folderNames(root), std::vector<std::string>{regionFolderName("alps")});
}

}  // namespace
}  // namespace lumora::common::bindings
