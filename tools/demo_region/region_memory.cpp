// region_memory: the memory a core engine holds with the regions of a
// directory tile store attached, and after 1,000 offline searches, against the
// size of the region files. Growth between the 100th and the 1,000th search
// would mean each search keeps something.
//   region_memory <tile store folder> [searches, default 1000]
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"

// Bytes held by live C++ allocations: unlike the allocator's own figures,
// free blocks kept in per-thread caches do not count.
std::atomic<size_t> liveBytes{0};

// Each C++ allocation goes through malloc and adds the block's usable size, which can exceed the
// request. A zero-size request gets one byte, so it still returns its own block, and a failure
// throws as operator new must.
void* operator new(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  liveBytes += malloc_usable_size(block);
  return block;
}
void* operator new[](size_t size) {
  return operator new(size);
}
// Subtracts the same usable size that new added, so freed blocks leave liveBytes as before they
// were allocated.
void operator delete(void* block) noexcept {
  if (!block) return;
  liveBytes -= malloc_usable_size(block);
  std::free(block);
}
void operator delete[](void* block) noexcept {
  operator delete(block);
}
// The sized forms ignore the passed size and count the usable size, matching what new added.
void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}
void operator delete[](void* block, size_t) noexcept {
  operator delete(block);
}

namespace {

using namespace lumora::search;

constexpr double kMiB = 1024.0 * 1024.0;

// statm gives total pages, then resident pages; resident pages times the page size give resident
// memory, and a failed read leaves 0.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

double LiveHeapMiB() {
  return static_cast<double>(liveBytes.load()) / kMiB;
}

// Sums the sizes of regular files at any depth below the folder.
double FolderMiB(const std::filesystem::path& folder) {
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return static_cast<double>(bytes) / kMiB;
}

// Typing a few names and addresses letter by letter, as users do.
std::vector<std::string> Keystrokes() {
  const char* typed[] = {"Paris",
                         "Berlin",
                         "London",
                         "Lyon",
                         "Marseille",
                         "Hamburg",
                         "Manchester",
                         "Roma",
                         "Madrid",
                         "Barcelona",
                         "Milano",
                         "Toulouse",
                         "Rue Victor Hugo 12 Paris",
                         "Hauptstraße 3 Berlin",
                         "Baker Street 7 London",
                         "Frankfrut",
                         "Berlni"};
  std::vector<std::string> keystrokes;
  // Every prefix becomes one search, as if typed: "Paris" gives "P", "Pa", "Par", "Pari" and
  // "Paris".
  for (const std::string text : typed)
    for (size_t n = 1; n <= text.size(); ++n)
      keystrokes.push_back(text.substr(0, n));
  return keystrokes;
}

void Report(const char* when, double regionMiB) {
  const double resident = ResidentMiB();
  std::printf("%-24s resident %7.1f MiB (%.2f× region)   live C++ heap %8.3f MiB\n", when, resident,
              resident / regionMiB, LiveHeapMiB());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <tile store folder> [searches]\n", argv[0]);
    return 2;
  }
  if (!std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "%s is not a tile store folder\n", argv[1]);
    return 1;
  }
  const double regionMiB = FolderMiB(argv[1]);
  std::printf("region files             %7.1f MiB\n", regionMiB);
  Report("process start", regionMiB);

  SearchEngine engine({"demo", "http://127.0.0.1:9", ApiType::Omni, {}, {}}, nullptr);
  std::promise<void> scanned;
  engine.setTileStore(lumora::common::bindings::TileStore::createForPath(argv[1]),
                      [&] { scanned.set_value(); });
  // Measuring waits for the tile store scan to call back, so the regions are attached.
  scanned.get_future().wait();
  Report("region attached", regionMiB);

  const auto keystrokes = Keystrokes();
  const size_t searches = argc == 3 ? std::stoul(argv[2]) : 1000;
  // Searches run one at a time, each waiting for its answer, cycling through the keystrokes;
  // reports follow the 1st, the 100th and every 1000th search.
  for (size_t n = 1; n <= searches; ++n) {
    std::promise<void> answered;
    engine.searchOffline(keystrokes[(n - 1) % keystrokes.size()], {}, {},
                         [&](SearchResponse) { answered.set_value(); });
    answered.get_future().wait();
    if (n == 1 || n == 100 || n % 1000 == 0)
      Report(("after " + std::to_string(n) + (n == 1 ? " search" : " searches")).c_str(),
             regionMiB);
  }
  return 0;
}
