// Tiles for the offline front's tests: boundary tiles written by the index
// writer (a country, a region and a town around one box), address tiles that
// carry only their meta information, and the tile data a tile store hands out
// for them: open files in a temporary folder, or blobs.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/common/tile_data.hpp"
#include "platform/common/util.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"
#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/region_writer.hpp"

namespace lumora::search::fixture {

// The box every fixture tile covers: longitude 10 to 11, latitude 50 to 51.
inline testsupport::MetaSpec Meta(const std::string& countryCodes = "LT") {
  return {50, 10, 51, 11, 0.01, 30, 30, {}, countryCodes};
}

inline testsupport::Polygon Square(double x0, double y0, double x1, double y1) {
  return {0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Landia (country, kind 16) > North Region (region, 8) > Burgton (locality, 2).
inline testsupport::Bytes BoundaryTile(const std::string& countryCodes = "LT") {
  using testsupport::kNoParent;
  return testsupport::BoundaryTileBytes(
      {Meta(countryCodes),
       {{"Landia", kNoParent, 1, 16, {10.5, 50.5}, {Square(10.05, 50.05, 10.95, 50.95)}},
        {"North Region", 0, 2, 8, {10.5, 50.7}, {Square(10.1, 50.5, 10.9, 50.9)}},
        {"Burgton", 1, 3, 2, {10.6, 50.7}, {Square(10.3, 50.6, 10.7, 50.8)}}},
       testsupport::GeoIndexKind::Trie,
       4});
}

inline testsupport::Bytes AddressTile() {
  testsupport::ContainerWriter out;
  out.Add(".c_meta", testsupport::MetaBytes(Meta(), 2));
  return out.Build();
}

// Tile files live in one temporary folder per test.
class TileFiles {
 public:
  TileFiles()
      : folder_(std::filesystem::temp_directory_path() /
                ("lumora-front-" + common::util::generateUUID())) {
    std::filesystem::create_directories(folder_);
  }
  ~TileFiles() { std::filesystem::remove_all(folder_); }
  TileFiles(const TileFiles&) = delete;
  TileFiles& operator=(const TileFiles&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // A new file (a new data object) holding the bytes.
  common::SharedTileData File(const testsupport::Bytes& bytes) {
    const auto path = folder_ / std::to_string(++count_);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return std::make_shared<const common::TileStoreData>(
        std::in_place_type<common::TileStoreDataFile>,
        common::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
  }
  static common::SharedTileData Blob() {
    return std::make_shared<const common::TileStoreData>(
        std::in_place_type<common::TileStoreDataBlob>, common::TileStoreDataBlob{{1, 2, 3}});
  }

 private:
  std::filesystem::path folder_;
  std::atomic<int> count_{0};
};

}  // namespace lumora::search::fixture
