/*
 * Reads the container's tag table and hands out readers for its sections. The table's position is
 * an 8-byte value at the start of the file. At that position comes a varuint count, then one entry
 * per section: the tag string, its offset and its size. The constructor records the file's
 * modification time so that CheckUnchanged can detect a file rewritten since it was opened.
 */
#include "lumora/offline/storage/io/files_container.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "lumora/offline/storage/io/reader_source.hpp"
#include "lumora/offline/storage/io/varint.hpp"

namespace kvist::io {

const FilesContainerBase::TagInfo* FilesContainerBase::GetInfo(std::string_view tag) const {
  auto it =
      std::lower_bound(m_info.begin(), m_info.end(), tag,
                       [](const TagInfo& info, std::string_view t) { return info.m_tag < t; });
  // lower_bound only finds a tag if the stored table is sorted by tag.
  if (it == m_info.end() || it->m_tag != tag) return nullptr;
  return &*it;
}

namespace {
// The file's status; a failure is a system call's, not the data's.
struct stat StatusOf(int fd, const std::string& name) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throw SystemIOException("Can't do stat command", name, errno);
  return st;
}

// For example, 2 seconds and 5 nanoseconds give 2000000005.
int64_t ModifiedNs(const struct stat& st) {
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}
}  // namespace

// The members are initialized in declaration order, so m_source's duplicated descriptor exists
// before m_mapped and stat use it, and m_mapped is destroyed before m_source closes that
// descriptor.
FilesContainerR::FilesContainerR(int fd, const std::string& name)
    : m_source(std::make_unique<FileReader>(fd, name)),
      m_mapped(std::make_unique<MappedFile>(m_source->Descriptor(), name)),
      m_modifiedNs(ModifiedNs(StatusOf(m_source->Descriptor(), name))) {
  ReadInfo();
}

void FilesContainerR::CheckUnchanged() const {
  const struct stat st = StatusOf(m_source->Descriptor(), GetName());
  // A size check alone would miss a file rewritten at the same size, so the modification time is
  // compared as well.
  if (static_cast<uint64_t>(st.st_size) != m_source->Size() || ModifiedNs(st) != m_modifiedNs) {
    throw IOException("File changed since it was opened", GetName());
  }
}

void FilesContainerR::ReadInfo() {
  uint64_t tableOffset = 0;
  // A file shorter than eight bytes throws here through FileReader's bounds check.
  m_source->Read(0, &tableOffset, sizeof tableOffset);
  ReaderSource<FileReader> src(*m_source, tableOffset);
  const uint32_t count = vint::ReadVarUint32(src);
  // Every entry takes at least three bytes, so a larger count cannot be real;
  // the table grows with the entries actually read.
  if (count > src.Remaining() / 3) ThrowCorrupted("tag table count", GetName());
  m_info.clear();
  // The reserve is capped, so a large but plausible count still cannot force a large allocation
  // before any entry has been read.
  m_info.reserve(std::min<uint32_t>(count, 1024));
  for (uint32_t i = 0; i < count; ++i) {
    TagInfo& info = m_info.emplace_back();
    util::Read(src, info.m_tag);
    info.m_offset = vint::ReadVarUint64(src);
    info.m_size = vint::ReadVarUint64(src);
  }
}

const FilesContainerBase::TagInfo& FilesContainerR::GetSectionInfo(std::string_view tag) const {
  const TagInfo* info = GetInfo(tag);
  if (info == nullptr) throw TagNotFoundException(tag, GetName());
  return *info;
}

SubReader<FileReader> FilesContainerR::GetFileReader(std::string_view tag) const {
  const TagInfo& info = GetSectionInfo(tag);
  const uint64_t fileSize = m_source->Size();
  // The test avoids computing offset + size, which could overflow for a damaged entry.
  if (info.m_offset > fileSize || info.m_size > fileSize - info.m_offset) {
    ThrowCorrupted(std::string("section beyond the file: ").append(tag), GetName());
  }
  return SubReader<FileReader>(m_source.get(), info.m_offset, info.m_size);
}

MappedFileReader FilesContainerR::GetMemReader(std::string_view tag) const {
  const TagInfo& info = GetSectionInfo(tag);
  // Range and alignment checks happen inside MappedFile::Map; a misaligned offset throws
  // std::runtime_error, not an IOException.
  return MappedFileReader(m_mapped->Map(info.m_offset, info.m_size));
}

MappedFileReader FilesContainerR::GetCopyReader(std::string_view tag) const {
  const TagInfo& info = GetSectionInfo(tag);
  return MappedFileReader(m_mapped->Hold(info.m_offset, info.m_size));
}

}  // namespace kvist::io
