// What the offline front holds for one tile: how many regions hold it, and
// the search worker made over it while that worker sits in the front's
// worker registry. Both are let go here and only here: when the last region
// lets the tile go, when the worker is replaced or dropped, and when the hold
// itself goes, the worker leaves the registry.
#pragma once

#include <cstdint>
#include <memory>

#include "lumora/offline/engine/front/worker.hpp"
#include "lumora/offline/engine/front/worker_registry.hpp"

namespace lumora::search {

// Lives under the front's tile mutex; the registry takes its own mutex inside,
// after that one.
class TileHold {
 public:
  TileHold() = default;
  ~TileHold() { dropWorker(); }
  TileHold(const TileHold&) = delete;
  TileHold& operator=(const TileHold&) = delete;

  // Regions counted as holding the tile.
  uint64_t refCount() const { return refCount_; }
  void holdOnceMore() { ++refCount_; }
  void holdFor(uint64_t regions) { refCount_ = regions; }
  // One region lets the tile go (never below zero). When none holds it any
  // more, the worker goes too and the tile's entry may be erased: true.
  bool release();

  // The worker, for identity and its name; null when there is none.
  const api::Worker* worker() const { return worker_; }
  // Hands `worker` to `registry` in place of the one there was.
  void setWorker(api::Search& registry, std::unique_ptr<api::Worker> worker);
  void dropWorker();

 private:
  uint64_t refCount_ = 0;
  api::Search* registry_ = nullptr;
  const api::Worker* worker_ = nullptr;
};

}  // namespace lumora::search
