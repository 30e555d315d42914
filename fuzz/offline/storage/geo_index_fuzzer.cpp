// A geo index named "g" of either kind in any container, queried with
// rectangles of several sizes.
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/geo/geo_index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    const kvist::GeoIndex index(container, "g", kvist::Rect{30, 50, 31, 51});
    const kvist::Rect queries[] = {{30, 50, 31, 51},
                                   {30.4, 50.4, 30.41, 50.401},
                                   {29, 49, 30.2, 50.3},
                                   {30.999, 50.999, 32, 52}};
    for (const kvist::Rect& q : queries) {
      fuzzing::ExpectOnlyFileErrors([&] {
        uint64_t n = 0;
        index.ForEachInRect(q, [&](uint32_t) { ++n; });
      });
    }
  });
  return 0;
}
