// A boundary tile from any bytes: the context opened, points placed across
// its box, and the parent walks and parent lists of its places.
#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/reverse/reverse_geocoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    const search::AdmBoundariesContext ctx(file.Fd(), "fuzz");
    const auto& meta = ctx.GetMeta();
    // A 5 × 5 grid across the tile's meta box, edges included. For example, minLon 30 and maxLon
    // 31 give 30, 30.25, 30.5, 30.75 and 31.
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const kvist::Point p{meta.minLon + (meta.maxLon - meta.minLon) * i / 4,
                             meta.minLat + (meta.maxLat - meta.minLat) * j / 4};
        // Each point has its own guard, so a file error at one point does not skip the rest.
        fuzzing::ExpectOnlyFileErrors([&] { ctx.GetRankedPlace(p); });
      }
    }
    const uint32_t count = ctx.PlacesCount();
    // At most 32 places are read; each one is guarded on its own.
    for (uint32_t id = 0; id < count && id < 32; ++id) {
      fuzzing::ExpectOnlyFileErrors([&] {
        search::SearchResult::Item item;
        item.id = id;
        // count is above zero inside the loop, so the modulo is defined. For example, with count
        // 5, id 1 gives (7 + 3) % 5 = 0.
        item.place = (id * 7 + 3) % count;
        ctx.GetRankedParent(id);
        ctx.GetParents(search::Type::Place, item);
        search::SearchContext::RetrieveInfo info;
        ctx.GetRetrieveInfo(search::Type::Place, id, info);
      });
    }
    search::ReverseGeocoding reverse(ctx);
    // A single reverse query from the box's minimum corner, with the values shown.
    reverse.Find({{meta.minLon, meta.minLat}, 1000, 10});
  });
  return 0;
}
