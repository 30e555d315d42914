// Writes the seed corpora of the storage fuzzers from the test index writer.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/point_writer.hpp"
#include "tools/index_writer/region_writer.hpp"
#include "tools/index_writer/strings_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

using namespace testsupport;

// Set from argv in main before any Seed call; every seed path starts with it.
std::string g_root;

// Creates the fuzzer's folder under g_root and writes the bytes as one file in it. The mkdir
// result is not checked, so a folder that already exists still takes the write.
void Seed(const std::string& fuzzer, const std::string& name, const Bytes& bytes) {
  const std::string dir = g_root + "/" + fuzzer;
  ::mkdir(dir.c_str(), 0755);
  // The stream is a temporary, so the file is closed and flushed at the end of this statement.
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes TrieFile() {
  ContainerWriter w;
  // One key per leaf encoding the writer offers (delta, bitmap, rice, link). The digit key "12" is
  // also one of the prefixes the trie fuzzer searches.
  AddTrie(w, "t_search",
          {{"main", DeltaSet({1, 5, 9})},
           {"maple", BitmapSet({3, 64, 65})},
           {"mill", RiceSet({2, 3, 40}, 2)},
           {"oak", LinkSet(0)},
           {"12", DeltaSet({7})}});
  return w.Build();
}

Bytes GeoFile(bool trie) {
  const Box box{30, 50, 31, 51};
  const CellGrid grid(box);
  std::vector<FiledId> filed;
  for (uint32_t id = 0; id < 40; ++id) {
    // Forty small boxes along a diagonal of the grid's box. For example, id 10 gives {30.24,
    // 50.13, 30.243, 50.132}, and ids 0 and 7 give zero width. The largest id, 39, reaches x
    // 30.936 and y 50.507, still inside the box.
    const double x = 30 + 0.024 * id, y = 50 + 0.013 * id;
    filed.push_back({grid.SmallestCellOf({x, y, x + 0.001 * (id % 7), y + 0.002}), id});
  }
  ContainerWriter w;
  // Both geo index layouts are written under the same name "g", one seed each.
  if (trie) {
    AddTrieGeoIndex(w, "g", filed);
  } else {
    AddIntervalGeoIndex(w, "g", grid, filed);
  }
  return w.Build();
}

Bytes RegionsFile(uint32_t version) {
  const MetaSpec meta{50, 30, 51, 31, 0.01, 20, 20, {}, "UA"};
  std::vector<RegionRecord> records;
  for (int i = 0; i < 4; ++i) {
    const double cx = 30.2 + 0.15 * i, cy = 50.3 + 0.1 * i;
    // Polygon 0 contains the centre, while the centre lies on the lower edge of the small polygon
    // 1. The region fuzzer's Contains(c) therefore meets both an inside point and an edge point.
    records.push_back({XY{cx, cy},
                       {{0, {{cx - 0.05, cy - 0.05}, {cx + 0.05, cy - 0.04}, {cx, cy + 0.06}}},
                        {1, {{cx - 0.01, cy}, {cx + 0.01, cy}, {cx, cy + 0.01}}}}});
  }
  ContainerWriter w;
  // Seeds v1 and v2 differ only in the version passed to the meta block.
  w.Add(".c_meta", MetaBytes(meta, version));
  AddBoundaryFamily(w, "r", meta, records, true);
  return w.Build();
}

Bytes StringsFile() {
  ContainerWriter w;
  // Includes an absent entry and an empty string next to plain ones.
  AddStrings(w, "s", {"Main St", std::nullopt, "", "Oak Rd"});
  AddHouseNumbers(w, "h", {uint32_t{12}, std::optional<std::string>("12a"), uint32_t{7}}, 9);
  const GridSpec grid{2, 2, 30, 50, 0.5, 0.5};
  const std::vector<XY> points = {{30.1, 50.1}, {30.2, 50.2}, {30.7, 50.1}, {30.8, 50.9}};
  AddPointFamily(w, "p", grid, points, 20);
  // The repeated 2 leaves one span between consecutive offsets empty.
  AddBucketStrings(w, "b", {0, 2, 2, 3, 4}, {"A", "B", "C", "C"});
  return w.Build();
}

}  // namespace

// Wrong argument count prints usage and exits with 2 before anything is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  ::mkdir(g_root.c_str(), 0755);
  Seed("container", "trie", TrieFile());
  Seed("container", "strings", StringsFile());
  Seed("trie", "names", TrieFile());
  // Bare leaf bytes, not a container: the trie fuzzer first decodes its whole input as one leaf.
  Seed("trie", "leaf-bitmap", BitmapSet({1, 3, 64}));
  Seed("trie", "leaf-rice", RiceSet({3, 3, 5, 90}, 1));
  Seed("geo_index", "trie", GeoFile(true));
  Seed("geo_index", "interval", GeoFile(false));
  Seed("regions", "v1", RegionsFile(1));
  Seed("regions", "v2", RegionsFile(2));
  Seed("strings", "families", StringsFile());
  // Same bounds as the region seeds, plus one key pair, written at versions 0 to 2.
  const MetaSpec meta{50, 30, 51, 31, 0.01, 20, 20, {{"k", 1}}, "DE-AT"};
  for (uint32_t version : {0u, 1u, 2u})
    Seed("meta", "v" + std::to_string(version), MetaBytes(meta, version));
  return 0;
}
