// Texts of an object family: varint-length strings in N_plain, found through
// a compressed list of byte offsets in N_offset (0 meaning no text).
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/io/cached_file_reader.hpp"
#include "lumora/offline/storage/io/file_ext.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/io/reader_source.hpp"
#include "lumora/offline/storage/io/varint.hpp"
#include "lumora/offline/storage/succinct/compressed_list.hpp"

namespace kvist::cont {

class StringsContainerBase {
 public:
  StringsContainerBase(const io::FilesContainerR& container, const std::string& name)
      : m_plain(container.GetFileReader(fext::Concat(name, fext::SUF_PLAIN))) {}

  // The text stored at the byte offset.
  std::string Get(uint64_t offset) const {
    io::ReaderSource<io::CachedFileReader> src(m_plain, offset);
    std::string text;
    io::util::Read(src, text);
    return text;
  }

 private:
  io::CachedFileReader m_plain;
};

class StringsContainer : public StringsContainerBase {
 public:
  using Bytes = ::succinct::mapper::ReaderBytes<io::CachedFileReader>;

  StringsContainer(const io::FilesContainerR& container, const std::string& name)
      : StringsContainerBase(container, name),
        m_offsetReader(container.GetFileReader(fext::Concat(name, fext::SUF_OFFSET))) {
    ::succinct::mapper::map_visitor<Bytes> visitor{Bytes(m_offsetReader)};
    m_offsets.map(visitor);
  }
  // The offset list reads through the reader beside it.
  StringsContainer(const StringsContainer&) = delete;
  StringsContainer& operator=(const StringsContainer&) = delete;

  uint64_t size() const { return m_offsets.size(); }
  uint64_t GetOffset(uint64_t i) const { return m_offsets[i]; }
  // The text of object i; empty when it has none.
  std::string GetText(uint64_t i) const {
    const uint64_t offset = GetOffset(i);
    return offset == 0 ? std::string() : Get(offset);
  }

 private:
  io::CachedFileReader m_offsetReader;
  ::succinct::elias_fano_compressed_list_t<Bytes> m_offsets;
};

}  // namespace kvist::cont
