// Writes the seed corpus of the address search fuzzer: a whole address tile.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "fuzz/offline/engine/forward/address_tile.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = std::string(argv[1]) + "/address_search";
  ::mkdir(argv[1], 0755);
  ::mkdir(dir.c_str(), 0755);
  const testsupport::Bytes bytes = fuzzing::SeedAddressTile();
  std::ofstream(dir + "/city", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return 0;
}
