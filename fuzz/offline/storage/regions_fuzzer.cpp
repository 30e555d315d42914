// The boundary family "r" of any container: every record decoded, centres
// read and points tested against the polygons.
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/regions/boundaries_holder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    const ind::BoundariesHolderT holder(container, "r", size % 2 == 0);
    const auto& regions = holder.Regions();
    for (uint32_t i = 0; i < 32 && i < regions.size(); ++i) {
      fuzzing::ExpectOnlyFileErrors([&] {
        const kvist::Point c = regions.GetCenter(i);
        for (const auto& region : regions.GetRegion(i)) {
          region.Contains(c);
          region.Contains({30.5, 50.5});
        }
      });
    }
  });
  return 0;
}
