// The child process of the tile-store crash tests. Puts the region "alps",
// tagged TAG from row FIRST_Y, into the store at ROOT and exits with 0 when
// that succeeded, 1 when it failed. With STEP above 0 it raises SIGNAL (KILL
// or STOP) right after that many disk steps of the write.
//
//   tile_store_crash_writer ROOT TAG FIRST_Y STEP SIGNAL
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "tests/platform/common/tagged_region.hpp"

int main(int argc, char** argv) {
  using namespace lumora::common::bindings;
  if (argc != 6) return 2;
  const auto firstY = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const int stopAfter = std::atoi(argv[4]);
  const int signal = std::strcmp(argv[5], "STOP") == 0 ? SIGSTOP : SIGKILL;

  const auto store = TileStore::createForPath(argv[1]);
  int steps = 0;
  store->setAfterWriteStep([&](std::string_view) {
    if (++steps == stopAfter) ::raise(signal);
  });
  std::promise<bool> stored;
  store->putTileRegion("alps", taggedRegion(argv[2], firstY),
                       [&](auto result) { stored.set_value(static_cast<bool>(result)); });
  return stored.get_future().get() ? 0 : 1;
}
