// A search worker of one opened tile: its name in the registry, the context
// its lookups read and the searches it can run, and the conversion of its
// hits into result items.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/engine/context/search_context.hpp"
#include "lumora/offline/engine/forward/search.hpp"
#include "lumora/offline/engine/front/accumulator.hpp"
#include "lumora/offline/storage/geo/point_rect.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

namespace api {

class Worker {
 public:
  // Keeps the text after the last "/" up to the next "." (a tile name whole).
  explicit Worker(const std::string& name);
  virtual ~Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  const std::string& Name() const { return name_; }

  // The tile's context, read by reverse geocoding and for the parents of hits.
  virtual const search::SearchContext* GetContext() const = 0;
  // The bounding box of the tile's index file.
  virtual kvist::Rect TileRect() const = 0;
  // The name of the tile's index file, as the log names it.
  virtual const std::string& FileName() const = 0;
  // Throws the tile's error when a file the worker reads changed since it
  // was opened; called before each search and before its hits are kept.
  virtual void CheckFiles() const = 0;
  // The tile's forward search and street-address search; each returns the
  // driver's result, valid until the driver's next search.
  virtual const search::SearchResult& RunForward(const search::Search::Parameters& params) = 0;
  virtual const search::SearchResult& RunAddresses(const search::Search::Parameters& params) = 0;

  // Turns every hit into an item: near-duplicates of one worker dropped, the
  // parents and entrance read from the context. Throws the tile's error
  // when its files changed while they were read: its hits then take no part
  // in the answer, neither kept nor weighed against other tiles' hits.
  void AppendResults(const search::SearchResult& result, Accumulator& accumulator) const;

 private:
  std::string name_;
};

// The box of a tile's meta information as a rectangle of longitude and latitude.
kvist::Rect TileRectOf(const vobr::util::CompressMetaInfo& meta);

}  // namespace api
