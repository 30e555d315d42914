// Tiles for the offline front's tests: a boundary tile and an address tile
// under it written by the index writer, and the tile data a tile store hands
// out for them: open files in a temporary folder, or blobs; and the requests
// the front answers.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lumora/model/search_response.hpp"
#include "lumora/platform/common/tile_data.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace lumora::search::fixture {

// Brandenburg (region) holding Berlin (locality) with its unranked Mitte, and
// Potsdam (locality), over longitude 10 to 11 and latitude 50 to 51.
inline testsupport::Bytes BoundaryTile(const std::string& countryCodes = "DE") {
  auto spec = enginetest::Boundaries();
  spec.meta.countryCodes = countryCodes;
  return testsupport::BoundaryTileBytes(spec);
}

// The division Vale (region) over the whole tile, with the centre this tile
// gives it; with the city, also Vale (locality, ranked higher) at 10.86, 50.5
// inside it.
inline testsupport::Bytes ValeTile(double divisionCentreX, bool withCity) {
  auto spec = enginetest::Boundaries();
  auto box = [](double x0, double y0, double x1, double y1) {
    return testsupport::Polygon{0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  };
  spec.places = {{"Vale",
                  testsupport::kNoParent,
                  5,
                  8,
                  {divisionCentreX, 50.5},
                  {box(10.0, 50.0, 11.0, 51.0)}}};
  if (withCity)
    spec.places.push_back({"Vale", 0, 30, 2, {10.86, 50.5}, {box(10.8, 50.4, 10.9, 50.6)}});
  return testsupport::BoundaryTileBytes(spec);
}

// 12 Main Street in Mitte, with an entrance, and 5 Oak Road in Potsdam.
inline testsupport::Bytes AddressTile() {
  return enginetest::Tiles::Build(enginetest::AddressTile({
      {{10.1, 50.1}, testsupport::XY{10.1001, 50.0999}, "Main Street", "12", "10115"},
      {{10.8, 50.8}, std::nullopt, "Oak Road", "5", "14467"},
  }));
}

// An offline request, as the core engine hands it to the front.
inline SearchResponse requestOf(std::string query, std::optional<Point> proximity = std::nullopt,
                                std::optional<double> radius = std::nullopt) {
  SearchResponse response;
  response.request.query = std::move(query);
  response.request.endpoint = "offline";
  response.request.options.proximity = proximity;
  response.request.options.urDistanceThreshold = radius;
  return response;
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

  // Where the n-th file made lies.
  std::filesystem::path PathOf(int n) const { return folder_ / std::to_string(n); }

  // A new file (a new data object) holding the bytes.
  common::SharedTileData File(const testsupport::Bytes& bytes) {
    const auto path = PathOf(++count_);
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
