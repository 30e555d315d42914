// A search worker of one opened tile: its name in the registry, the context
// its lookups read and the searches it can run, and the conversion of its
// hits into result items.
#pragma once

#include <cstdint>
#include <string>

#include "offline/engine/context/search_context.hpp"
#include "offline/engine/front/accumulator.hpp"
#include "offline/storage/geo/point_rect.hpp"
#include "offline/storage/meta/compress_meta_info.hpp"

namespace api {

// What a forward or street-address search of one tile is asked.
struct QueryParameters {
  kvist::Rect viewport;
  std::string query;
  uint64_t maxResults = 100;  // per object kind
};

class Worker {
 public:
  // Keeps the text after the last "/" up to the next "." (a tile name whole).
  explicit Worker(const std::string& name);
  virtual ~Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  const std::string& Name() const { return name_; }

  // The tile's context; null when this build cannot read the tile's objects.
  virtual const search::SearchContext* GetContext() const = 0;
  // The bounding box of the tile's index file.
  virtual kvist::Rect TileRect() const = 0;
  // The tile's forward search and street-address search. Each returns the
  // driver's result, valid until its next search, or null when this build
  // has no search for the tile.
  virtual const search::SearchResult* RunForward(const QueryParameters& params) = 0;
  virtual const search::SearchResult* RunAddresses(const QueryParameters& params) = 0;

  // Turns every hit into an item: near-duplicates of one worker dropped, the
  // parents and entrance read from the context.
  void AppendResults(const search::SearchResult& result, Accumulator& accumulator) const;

 private:
  std::string name_;
};

// The box of a tile's meta information as a rectangle of longitude and latitude.
kvist::Rect TileRectOf(const vobr::util::CompressMetaInfo& meta);

}  // namespace api
