// The data of one loaded tile: an open file, bytes in memory, or the reason
// the tile could not be opened. Shared, never copied: the same tile data is
// the same object.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_types.hpp"
#include "lumora/platform/common/unique_fd.hpp"

namespace lumora::common {

struct TileStoreDataError {
  std::string message;
};

struct TileStoreDataBlob {
  std::vector<uint8_t> bytes;
};

// A tile kept in a file. The descriptor is open read-only for as long as this
// object lives; readers duplicate it and never close it. Duplicates share one
// file offset, so readers that may run at once read by position.
class TileStoreDataFile {
 public:
  explicit TileStoreDataFile(UniqueFd fd) : fd_(std::move(fd)) {}
  int getFileDescriptor() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

// Asking tile data for a kind it does not hold.
class BadTileDataAccess : public std::logic_error {
 public:
  BadTileDataAccess() : std::logic_error("in get<T>()") {}
};

class TileStoreData {
 public:
  using Variant = std::variant<TileStoreDataError, TileStoreDataBlob, TileStoreDataFile>;

  template <typename T, typename... Args>
  explicit TileStoreData(std::in_place_type_t<T> kind, Args&&... args)
      : data_(kind, std::forward<Args>(args)...) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(data_);
  }
  // Throws BadTileDataAccess when the data is of another kind.
  template <typename T>
  const T& get() const {
    if (const T* held = std::get_if<T>(&data_)) return *held;
    throw BadTileDataAccess();
  }

 private:
  Variant data_;
};

using SharedTileData = std::shared_ptr<const TileStoreData>;

// The answer to one tile load: tile data, or why none could be had.
using TileStoreLoadResult = Expected<SharedTileData, TileStoreError>;

}  // namespace lumora::common
