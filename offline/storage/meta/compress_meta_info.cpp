/*
 * Loads a tile's meta section. The optional header is a three-byte magic followed by a four-byte
 * format version; without the magic, the version is 0 and the body starts at byte 0. Load reads
 * the whole body through a file reader, adapting to versions 0, 1 and 2 or later. The constructor
 * that takes a section held in memory reads only the fixed 48-byte start of the body: bounds and
 * bit counts.
 */
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

#include <cstring>

#include "lumora/offline/storage/io/file_ext.hpp"
#include "lumora/offline/storage/io/reader_source.hpp"
#include "lumora/offline/storage/io/varint.hpp"

namespace vobr::util {

namespace {

constexpr char kMagic[3] = {'L', 'R', 'A'};
// The header is 3 bytes of magic plus 4 bytes of version.
constexpr uint64_t kHeaderSize = 7;
// The fixed body is five 8-byte values followed by two 4-byte values.
constexpr uint64_t kFixedBodySize = 48;

}  // namespace

using Section = kvist::io::SubReader<kvist::io::FileReader>;

CompressMetaInfo::CompressMetaInfo(const kvist::io::FilesContainerR& container) {
  Load(container.GetFileReader(fext::META));
}

void CompressMetaInfo::Load(const Section& section) {
  char magic[3] = {};
  uint64_t start = 0;
  formatVersion = 0;
  // A section shorter than three bytes leaves magic zeroed, so it is read as version 0.
  if (section.Size() >= 3) section.Read(0, magic, 3);
  if (std::memcmp(magic, kMagic, 3) == 0) {
    section.Read(3, &formatVersion, 4);
    start = kHeaderSize;
  }
  kvist::io::ReaderSource<Section> src(section, start);
  // Copies sizeof(value) raw bytes and advances; a read past the section throws IOException from
  // SubReader.
  auto fixed = [&]<class T>(T& value) { src.Read(&value, sizeof value); };
  auto string = [&]() {
    std::string text;
    // Version 2 and later store a varuint length; earlier versions store a fixed 4-byte length.
    if (formatVersion >= 2) {
      kvist::io::util::Read(src, text);
      return text;
    }
    uint32_t length = 0;
    fixed(length);
    if (length > src.Remaining()) kvist::ThrowCorrupted("meta string", section.GetName());
    text.resize(length);
    src.Read(text.data(), length);
    return text;
  };
  fixed(minLat);
  fixed(minLon);
  fixed(maxLat);
  fixed(maxLon);
  fixed(margin);
  fixed(xBits);
  fixed(yBits);
  // Version 0 has 12 more bytes after yBits, which are skipped.
  if (formatVersion == 0) {
    uint8_t skipped[12];
    src.Read(skipped, sizeof skipped);
  }
  fixed(auxValues[0]);
  fixed(auxValues[1]);
  uint32_t count = 0;
  fixed(count);
  // Every entry takes five bytes at least.
  if (count > src.Remaining() / 5) kvist::ThrowCorrupted("meta named values", section.GetName());
  namedValues.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = string();
    uint32_t value = 0;
    fixed(value);
    // When a name repeats, the later value wins.
    namedValues[std::move(name)] = value;
  }
  fixed(auxFlags[0]);
  fixed(auxFlags[1]);
  if (formatVersion != 0) {
    countryCodesText = string();
  } else {
    uint8_t skipped[2];
    src.Read(skipped, sizeof skipped);
    countryCodesText.clear();
  }
  // Even an empty text yields one code, the empty string.
  countryCodes = UnpackCountryCodesFromString(countryCodesText);
}

CompressMetaInfo::CompressMetaInfo(const kvist::io::MappedFileReader& section, bool /*flag*/) {
  const uint8_t* data = section.Data();
  const bool header = section.Size() >= 3 && std::memcmp(data, kMagic, 3) == 0;
  const uint64_t start = header ? kHeaderSize : 0;
  // Every byte the memcpy calls below touch lies inside the section.
  if (section.Size() < start + kFixedBodySize) {
    kvist::ThrowCorrupted("meta section too short", section.GetName());
  }
  const uint8_t* body = data + start;
  std::memcpy(&minLat, body, 8);
  std::memcpy(&minLon, body + 8, 8);
  std::memcpy(&maxLat, body + 16, 8);
  std::memcpy(&maxLon, body + 24, 8);
  std::memcpy(&margin, body + 32, 8);
  std::memcpy(&xBits, body + 40, 4);
  std::memcpy(&yBits, body + 44, 4);
}

std::set<std::string> CompressMetaInfo::UnpackCountryCodesFromString(std::string_view text) {
  std::set<std::string> codes;
  for (size_t start = 0;;) {
    const size_t dash = text.find('-', start);
    // For example, "AB-CD" gives {"AB", "CD"}, and "AB--CD" also adds an empty code.
    codes.emplace(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) return codes;
    start = dash + 1;
  }
}

std::string CompressMetaInfo::ExtractCountryCode(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = fileName.find('.', begin);
  // For example, "dir/AB.x.tile" gives "AB"; a name with no dot keeps everything after the last
  // slash.
  return std::string(fileName.substr(begin, dot == std::string_view::npos ? dot : dot - begin));
}

}  // namespace vobr::util
