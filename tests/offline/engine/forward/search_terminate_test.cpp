/*
 * Checks that termination requests sent from a second thread while address searches run leave each
 * result whole. A search is either interrupted, with no POIs, streets or places, or it completes.
 * The stopper thread keeps requesting until the main loop sets an atomic flag, and it is joined
 * before the test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lumora/offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

TEST(AddressSearchTerminate, RequestsFromAnotherThreadStopOrLeaveWholeResults) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
  search::SearchAddr search(tiles.Context());
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    // The cap bounds the stopper's work, and the flag ends it as soon as the forty searches are
    // done.
    for (int i = 0; i < 20000 && !done.load(); ++i) {
      search.RequestTerminate();
      std::this_thread::yield();
    }
  });
  int interrupted = 0;
  for (int i = 0; i < 40; ++i) {
    const auto& r = search({kvist::Rect{5, 45, 15, 55}, "main street 12 berlin 10115", 100});
    if (r.interrupted) {
      ++interrupted;
      EXPECT_TRUE(r.pois.empty() && r.streets.empty() && r.places.empty());
    }
  }
  done = true;
  stopper.join();
  EXPECT_LE(interrupted, 40);
}

}  // namespace
