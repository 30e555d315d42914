// A boundary tile and an address tile under it, written by the index writer
// to real files, with the engine's key rules for the address tile's tries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/address_tile_writer.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace enginetest {

using testsupport::AddressPoint;
using testsupport::XY;

inline testsupport::MetaSpec TileMeta() {
  return {50.0, 10.0, 51.0, 11.0, 0.01, 20, 20, {}, "DE"};
}

// Places: 0 Brandenburg (region, rank 5), 1 Berlin (locality, rank 10) in it,
// 2 Mitte (unranked neighbourhood) in Berlin, 3 Potsdam (locality, rank 8).
constexpr uint32_t kBrandenburg = 0, kBerlin = 1, kMitte = 2, kPotsdam = 3;
inline testsupport::BoundaryTileSpec Boundaries() {
  using testsupport::Polygon;
  auto box = [](double x0, double y0, double x1, double y1) {
    return Polygon{0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  };
  testsupport::BoundaryTileSpec spec;
  spec.meta = TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  spec.places = {
      {"Brandenburg", testsupport::kNoParent, 5, 8, {10.5, 50.5}, {box(10.0, 50.0, 11.0, 51.0)}},
      {"Berlin", 0, 10, 2, {10.3, 50.3}, {box(10.0, 50.0, 10.5, 50.5)}},
      {"Mitte", 1, 0, 1, {10.1, 50.1}, {box(10.0, 50.0, 10.2, 50.2)}},
      {"Potsdam", 0, 8, 2, {10.8, 50.8}, {box(10.5, 50.5, 11.0, 51.0)}},
  };
  return spec;
}

inline testsupport::AddressTileSpec AddressTile(std::vector<AddressPoint> points) {
  testsupport::AddressTileSpec spec;
  spec.meta = TileMeta();
  spec.grid = {4, 4, 10.0, 50.0, 0.25, 0.25};
  spec.points = std::move(points);
  spec.keys = enginekeys::EngineAddressKeyRules();
  return spec;
}

// Address points of a small city: three on Main Street in Berlin (two of them
// in Mitte), one in Potsdam, and a few other streets.
inline std::vector<AddressPoint> CityPoints() {
  return {
      {{10.1, 50.1}, std::nullopt, "Main Street", "12", "10115"},
      {{10.11, 50.1}, std::nullopt, "Main Street", "12b", "10115"},
      {{10.8, 50.8}, std::nullopt, "Main Street", "14", "14467"},
      {{10.3, 50.3}, std::nullopt, "Oak Road", "12", "10117"},
      {{10.3, 50.35}, std::nullopt, "1st Avenue", "3", "10117"},
      {{10.2, 50.3}, std::nullopt, "Mainz Lane", "5/1", "10117"},
  };
}

// Both tiles as files, and the address tile's context.
class Tiles {
 public:
  explicit Tiles(const testsupport::AddressTileSpec& address,
                 const testsupport::BoundaryTileSpec& boundaries = Boundaries())
      : Tiles(Build(address), boundaries) {}

  Tiles(const testsupport::Bytes& addressBytes, const testsupport::BoundaryTileSpec& boundaries)
      : m_boundaryFile(testsupport::BoundaryTileBytes(boundaries), "DE.boundaries"),
        m_addressFile(addressBytes, "DE.addresses") {
    m_parent =
        std::make_shared<search::AdmBoundariesContext>(m_boundaryFile.Fd(), m_boundaryFile.Path());
    m_context = std::make_unique<search::SearchContextAddr>(m_parent, m_addressFile.Fd(),
                                                            m_addressFile.Path());
  }

  static testsupport::Bytes Build(const testsupport::AddressTileSpec& spec,
                                  std::vector<size_t>* order = nullptr) {
    testsupport::ContainerWriter w;
    const auto ids = testsupport::AddAddressTile(w, spec);
    if (order) *order = ids;
    return w.Build();
  }

  search::SearchContextAddr& Context() { return *m_context; }
  const std::string& AddressPath() const { return m_addressFile.Path(); }
  const std::string& BoundaryPath() const { return m_boundaryFile.Path(); }
  const search::AdmBoundariesContext& Parent() const { return *m_parent; }
  search::AdmBoundariesContext& Parent() { return *m_parent; }

 private:
  testsupport::TempFile m_boundaryFile;
  testsupport::TempFile m_addressFile;
  std::shared_ptr<search::AdmBoundariesContext> m_parent;
  std::unique_ptr<search::SearchContextAddr> m_context;
};

}  // namespace enginetest
