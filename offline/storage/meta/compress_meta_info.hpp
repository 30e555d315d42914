// Meta information of an index file (".c_meta"): the data's box, the point
// coder's margin and bit depths, and the file's country codes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/io/mapped_file.hpp"

namespace vobr::util {

class CompressMetaInfo {
 public:
  CompressMetaInfo() = default;
  // Reads the whole section through a file reader.
  explicit CompressMetaInfo(const kvist::io::FilesContainerR& container);
  // Reads only the box, margin and bit depths from a mapped section; the flag is unused.
  CompressMetaInfo(const kvist::io::MappedFileReader& section, bool flag);

  void Load(const kvist::io::SubReader<kvist::io::FileReader>& section);

  static std::set<std::string> UnpackCountryCodesFromString(std::string_view text);
  static std::string ExtractCountryCode(std::string_view fileName);
  // The language settings of a country: every language of the holder, whatever the
  // code. The engine passes its settings holder in, as this layer sits below it.
  template <class Holder>
  static typename Holder::Handle GetCountryCodeSettings(std::string_view /*code*/,
                                                        const Holder& holder) {
    return typename Holder::Handle(holder, holder.languages);
  }

  uint32_t formatVersion = 0;
  std::set<std::string> countryCodes;
  std::string countryCodesText;
  double minLat = 0;
  double minLon = 0;
  double maxLat = 0;
  double maxLon = 0;
  double margin = 0;
  uint32_t xBits = 0;
  uint32_t yBits = 0;
  std::array<uint32_t, 2> auxValues{};
  std::map<std::string, uint32_t> namedValues;
  std::array<uint8_t, 2> auxFlags{};
};

}  // namespace vobr::util
