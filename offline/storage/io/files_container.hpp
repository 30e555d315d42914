// The index file container: a tag table naming the byte range of every section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/offline/storage/io/exception.hpp"
#include "lumora/offline/storage/io/file_reader.hpp"
#include "lumora/offline/storage/io/mapped_file.hpp"
#include "lumora/offline/storage/io/sub_reader.hpp"

namespace kvist::io {

class FilesContainerBase {
 public:
  struct TagInfo {
    std::string m_tag;
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
  };

  // The entry of the tag, or null; the table is in tag order.
  const TagInfo* GetInfo(std::string_view tag) const;
  bool IsExist(std::string_view tag) const { return GetInfo(tag) != nullptr; }
  const std::vector<TagInfo>& Tags() const { return m_info; }

 protected:
  std::vector<TagInfo> m_info;
};

class FilesContainerR : public FilesContainerBase {
 public:
  class TagNotFoundException : public IOException {
   public:
    TagNotFoundException(std::string_view tag, std::string_view fileName)
        : IOException(std::string("Tag not found: ").append(tag), fileName) {}
  };

  FilesContainerR(int fd, const std::string& name);
  FilesContainerR(const FilesContainerR&) = delete;
  FilesContainerR& operator=(const FilesContainerR&) = delete;

  SubReader<FileReader> GetFileReader(std::string_view tag) const;
  // A section the format maps (8-byte aligned), held in memory.
  MappedFileReader GetMemReader(std::string_view tag) const;
  // A section the format reads through the file, held in memory; it may
  // start at any offset.
  MappedFileReader GetCopyReader(std::string_view tag) const;
  const std::string& GetName() const { return m_source->GetName(); }
  // Throws when the file's size or modification time is no longer what it
  // was when opened: a tile rewritten in place, even at the same size, no
  // longer holds what was read into memory. A failed system call throws
  // SystemIOException.
  void CheckUnchanged() const;

 private:
  void ReadInfo();
  const TagInfo& GetSectionInfo(std::string_view tag) const;

  std::unique_ptr<FileReader> m_source;
  std::unique_ptr<MappedFile> m_mapped;
  int64_t m_modifiedNs = 0;  // when opened
};

}  // namespace kvist::io
