// The boundary tile under the fuzzed address tiles, and the address tile the
// seeds start from, both from the index writer with the engine's key rules.
#pragma once

#include "tests/offline/engine/support/address_tiles.hpp"

namespace fuzzing {

inline testsupport::Bytes SeedAddressTile() {
  return enginetest::Tiles::Build(enginetest::AddressTile(enginetest::CityPoints()));
}

}  // namespace fuzzing
