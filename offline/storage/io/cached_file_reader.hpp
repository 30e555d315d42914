// A section reader that serves small scattered reads from a page cache.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/io/file_reader.hpp"
#include "lumora/offline/storage/io/reader_cache.hpp"
#include "lumora/offline/storage/io/sub_reader.hpp"

namespace kvist::io {

// Wraps one section window with a page cache of 1024-byte pages (2^kLogPageSize), whose slot count
// grows with the window's size through CacheLogSlots; it can be moved but not copied.
class CachedFileReader {
 public:
  static constexpr uint8_t kLogPageSize = 10;

  explicit CachedFileReader(SubReader<FileReader> window)
      : m_window(window), m_cache(CacheLogSlots(window.Size()), kLogPageSize) {}
  CachedFileReader(CachedFileReader&&) = default;
  CachedFileReader& operator=(CachedFileReader&&) = default;
  CachedFileReader(const CachedFileReader&) = delete;
  CachedFileReader& operator=(const CachedFileReader&) = delete;

  // Reads change the cache, also through a constant reader.
  void Read(uint64_t pos, void* dst, uint64_t n) const {
    // The bounds test is written so that pos + n is never computed and cannot overflow; a read of
    // zero bytes at exactly Size() passes.
    if (pos > Size() || n > Size() - pos)
      throw IOException("FileReader::Read() error", GetName(), PastTheEnd(pos, n, Size()));
    m_cache.Read(m_window, pos, dst, n);
  }
  template <class T>
  T ReadLE(uint64_t pos) const {
    // Fills T with the raw sizeof(T) bytes at pos, in the order they lie in the section.
    T value;
    Read(pos, &value, sizeof value);
    return value;
  }
  uint64_t Size() const { return m_window.Size(); }
  const std::string& GetName() const { return m_window.GetName(); }

 private:
  SubReader<FileReader> m_window;
  // Mutable because every const Read may load pages into the cache.
  mutable ReaderCache m_cache;
};

}  // namespace kvist::io
