// The text families of any container: strings "s", house numbers "h", bucketed
// strings "b" over the point family "p" (its grid and points).
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/points/point_vector.hpp"
#include "lumora/offline/storage/strings/hnumbers_container.hpp"
#include "lumora/offline/storage/strings/strings_container_bucket.hpp"

namespace {

// Caps the entries read from each family, so a header that claims a huge count cannot make one
// input slow.
constexpr uint32_t kProbes = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    // Each family has its own guard, so a file error in "s" still lets "h" and "p" be tried.
    fuzzing::ExpectOnlyFileErrors([&] {
      const kvist::cont::StringsContainer strings(container, "s");
      for (uint32_t i = 0; i < kProbes && i < strings.size(); ++i) {
        // Each entry is guarded on its own, so one bad entry does not stop the later ones.
        fuzzing::ExpectOnlyFileErrors([&] { strings.GetText(i); });
      }
    });
    fuzzing::ExpectOnlyFileErrors([&] {
      const kvist::cont::HNumbersContainer numbers(container, "h");
      for (uint32_t i = 0; i < kProbes && i < numbers.size(); ++i) {
        fuzzing::ExpectOnlyFileErrors([&] { numbers.Get(i); });
      }
    });
    fuzzing::ExpectOnlyFileErrors([&] {
      const kvist::geom::PointVectorT points(container, "p");
      const auto& grid = points.GetPredictionIndex();
      // The callback is empty: only the walk over the cells touching the rectangle is exercised.
      grid.ForEachImpl(kvist::Rect{30.2, 50.2, 30.6, 50.5}, [](std::pair<uint32_t, uint32_t>) {});
      // Built over the point family's grid, so "b" is read only once "p" has loaded.
      const kvist::cont::StringsContainerBucket bucket(container, "b", grid);
      for (uint32_t i = 0; i < kProbes && i < points.size(); ++i) {
        fuzzing::ExpectOnlyFileErrors([&] { points.Get(i); });
        // The bucket is read at the same index as the point, bounded by the point count.
        fuzzing::ExpectOnlyFileErrors([&] { bucket.Get(i); });
      }
    });
  });
  return 0;
}
