/*
 * Checks how a TileHold keeps at most one worker in an api::Search registry: setting a worker
 * again replaces the previous one, the registry loses it when the last hold is released, and
 * destroying the hold removes it too. IdleWorker answers every search with an empty result and a
 * unit rectangle, so the registry has something to hold.
 */
#include "lumora/offline/engine/front/tile_hold.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace lumora::search {
namespace {

class IdleWorker final : public api::Worker {
 public:
  IdleWorker() : Worker("idle") {}
  const ::search::SearchContext* GetContext() const override { return nullptr; }
  kvist::Rect TileRect() const override { return {0, 0, 1, 1}; }
  const std::string& FileName() const override { return Name(); }
  void CheckFiles() const override {}
  const ::search::SearchResult& RunForward(const ::search::Search::Parameters&) override {
    return hits_;
  }
  const ::search::SearchResult& RunAddresses(const ::search::Search::Parameters&) override {
    return hits_;
  }

 private:
  ::search::SearchResult hits_;
};

TEST(TileHold, TheWorkerLeavesTheRegistryWithTheLastRegionOrTheHold) {
  api::Search registry;
  // std::optional lets the test destroy the hold partway through with reset.
  std::optional<TileHold> hold(std::in_place);
  hold->holdFor(2);
  hold->setWorker(registry, std::make_unique<IdleWorker>());
  hold->setWorker(registry, std::make_unique<IdleWorker>());  // replaces the first
  EXPECT_EQ(registry.WorkerCount(), 1u);

  EXPECT_FALSE(hold->release());
  EXPECT_EQ(hold->refCount(), 1u);
  EXPECT_NE(hold->worker(), nullptr);
  EXPECT_TRUE(hold->release());
  EXPECT_EQ(hold->worker(), nullptr);
  EXPECT_EQ(registry.WorkerCount(), 0u);
  EXPECT_TRUE(hold->release());  // never below zero
  EXPECT_EQ(hold->refCount(), 0u);

  // The count is back at zero, so only the destructor at reset can take this new worker out.
  hold->holdOnceMore();
  hold->setWorker(registry, std::make_unique<IdleWorker>());
  hold.reset();
  EXPECT_EQ(registry.WorkerCount(), 0u);
}

}  // namespace
}  // namespace lumora::search
