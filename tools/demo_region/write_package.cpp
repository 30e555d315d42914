/*
 * Writes every tile of the region contents into the package folder under the file name tile stores
 * give it, either writing in-memory bytes or copying a source file. It collects those names one
 * per line and writes the list file only after all tiles have been placed, so an exception from
 * any tile stops the function before the list is written.
 */
#include "tools/demo_region/write_package.hpp"

#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"

namespace demoregion {
namespace {

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream's failed state covers both a file that could not be opened and a short write, so
  // one check reports either.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void WriteRegionPackage(const std::filesystem::path& packageFolder,
                        const lumora::common::bindings::RegionContents& contents) {
  namespace bindings = lumora::common::bindings;
  std::filesystem::create_directories(packageFolder);
  std::string list;
  for (const auto& [variant, tiles] : contents) {
    for (const auto& [coord, content] : tiles) {
      const auto name = bindings::tileFileName(variant, coord);
      if (const auto* bytes = std::get_if<bindings::TileBytes>(&content)) {
        WriteFile(packageFolder / name, bytes->bytes);
      } else {
        // Any content that is not TileBytes is read as a TileSourceFile; overwrite_existing lets a
        // package be rewritten into the same folder.
        std::filesystem::copy_file(std::get<bindings::TileSourceFile>(content).path,
                                   packageFolder / name,
                                   std::filesystem::copy_options::overwrite_existing);
      }
      list += name + "\n";
    }
  }
  WriteFile(packageFolder / bindings::kRegionPackageList, list);
}

}  // namespace demoregion
