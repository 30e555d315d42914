// The two kinds of tile worker: a places worker over a boundary tile's
// context, and an address worker over an address tile that takes its places
// from the boundary tile above it.
#pragma once

#include <memory>
#include <string>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "lumora/offline/engine/front/worker.hpp"

namespace api {

class WorkerPlaces final : public Worker {
 public:
  // Named by the country codes of the tile's meta information; loaded sets
  // go to `sets`, which other workers may share.
  WorkerPlaces(std::shared_ptr<search::AdmBoundariesContext> context,
               const search::SetCache& sets = search::SetCache());

  const search::SearchContext* GetContext() const override { return context_.get(); }
  kvist::Rect TileRect() const override { return TileRectOf(context_->GetMeta()); }
  const std::string& FileName() const override { return context_->GetContainer().GetName(); }
  void CheckFiles() const override { context_->GetContainer().CheckUnchanged(); }
  const search::SearchResult& RunForward(const search::Search::Parameters& params) override {
    return search_(params);
  }
  const search::SearchResult& RunAddresses(const search::Search::Parameters& params) override {
    return search_.FindAddresses(params);
  }

 private:
  std::shared_ptr<search::AdmBoundariesContext> context_;
  search::SearchPlaces search_;
};

class WorkerAddr final : public Worker {
 public:
  // Opens the tile's index file from the descriptor (which stays the
  // caller's); throws kvist::exception or a kind of it when the file is
  // unreadable or incomplete. Loaded sets go to `sets`, as for places.
  WorkerAddr(int fd, const std::string& name, std::shared_ptr<search::AdmBoundariesContext> parent,
             const search::SetCache& sets = search::SetCache());

  const search::SearchContext* GetContext() const override { return &context_; }
  kvist::Rect TileRect() const override { return TileRectOf(context_.GetMeta()); }
  const std::string& FileName() const override { return context_.GetContainer().GetName(); }
  // The boundary tile above is read by every search of the address tile.
  void CheckFiles() const override {
    context_.GetContainer().CheckUnchanged();
    context_.GetParent().GetContainer().CheckUnchanged();
  }
  const search::SearchResult& RunForward(const search::Search::Parameters& params) override {
    return search_(params);
  }
  const search::SearchResult& RunAddresses(const search::Search::Parameters& params) override {
    return search_.FindAddresses(params);
  }

 private:
  search::SearchContextAddr context_;
  search::SearchAddr search_;
};

}  // namespace api
