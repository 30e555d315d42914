// Opens any bytes as an address tile under a fixed boundary tile and runs
// forward searches, a street-address lookup and retrieve reads on it.
#include <algorithm>
#include <memory>

#include "fuzz/offline/engine/forward/address_tile.hpp"
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"

namespace {

// Built once per process and kept in a temporary file for every input.
const testsupport::TempFile& BoundaryFile() {
  static const testsupport::TempFile file(testsupport::BoundaryTileBytes(enginetest::Boundaries()),
                                          "DE.boundaries");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the boundary context is opened once and shared by every input; only the address
  // tile changes from run to run.
  static const auto parent =
      std::make_shared<search::AdmBoundariesContext>(BoundaryFile().Fd(), BoundaryFile().Path());
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    search::SearchContextAddr context(parent, file.Fd(), "DE.fuzz");
    search::SearchAddr search(context);
    const kvist::Rect viewport{5, 45, 15, 55};
    // The queries vary in shape: a house number, two words, digits followed by a space, and a
    // slash with a short last word.
    for (const char* query : {"main street 12", "berlin oak", "10115 ", "5/1 m"}) {
      // Each search has its own guard, so an error in one query still lets the others run.
      fuzzing::ExpectOnlyFileErrors([&] { search({viewport, query, 100}); });
    }
    fuzzing::ExpectOnlyFileErrors([&] { search.FindAddresses({viewport, "main street", 0}); });
    // At most 16 points are read.
    for (uint32_t id = 0; id < std::min<uint32_t>(context.PointsCount(), 16); ++id) {
      fuzzing::ExpectOnlyFileErrors([&] {
        search::SearchContext::RetrieveInfo info;
        context.GetRetrieveInfo(search::Type::Poi, id, info);
        context.GetName(search::Type::Street, id);
        // The second argument is null here.
        context.GetPoiHN(id, nullptr);
      });
    }
  });
  return 0;
}
