// A trie named "t" in any container: walks its nodes, prefixes and leaves; the
// first byte of the input also decodes the rest as a single id-set leaf.
#include <string>

#include "fuzz/offline/storage/fuzz_file.hpp"
#include "lumora/offline/storage/trie/names_search_index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ExpectOnlyFileErrors([&] {
    ind::NamesSearchLeaf leaf;
    leaf.Load(data, size);
  });
  fuzzing::MemoryFile file(data, size);
  fuzzing::ExpectOnlyFileErrors([&] {
    kvist::io::FilesContainerR container(file.Fd(), "fuzz");
    ind::NamesSearchIndex index(container, "t");
    if (index.IsEmpty()) return;
    const auto& trie = *index.GetTrie();
    const auto& reader = *index.GetReader();
    for (const char* key : {"", "a", "ab", "b", "0", "12", "013"}) {
      fuzzing::ExpectOnlyFileErrors([&] { trie.PrefixSearch(key); });
    }
    ind::NamesSearchLeaf leaf;
    for (uint32_t rank = 0; rank < 64 && rank < reader.LeafCount(); ++rank) {
      fuzzing::ExpectOnlyFileErrors([&] { reader.GetLeaf(rank, leaf); });
    }
    // Depth-first over the first nodes, every child by its label.
    std::vector<ds::trie::Trie<>::NodeHandle> stack = {{}};
    for (int visited = 0; !stack.empty() && visited < 256; ++visited) {
      const auto h = stack.back();
      stack.pop_back();
      fuzzing::ExpectOnlyFileErrors([&] {
        const auto [first, count] = reader.Children(h.m_id);
        for (uint64_t c = first; c < first + count && c < first + 8; ++c) {
          const uint64_t child = trie.BinarySearch(h, reader.Label(c));
          if (child != ds::trie::Trie<>::kNotFound)
            stack.push_back(ds::trie::Trie<>::NodeHandle::Unpack(child));
        }
      });
    }
  });
  return 0;
}
