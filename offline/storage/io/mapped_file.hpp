// Sections of an index file held in memory, read whole when the tile opens.
// They are copies, not memory mappings: a tile file truncated in place by
// another process, a full disk or a bad sync would make a read of a mapping
// fault (SIGBUS) in whichever thread touched it, and a library has no sound
// way to recover from that inside its host's process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lumora/offline/storage/io/exception.hpp"

namespace kvist::io {

class MappedFile {
 public:
  class MapException : public IOException {
   public:
    MapException(uint64_t offset, uint64_t size, std::string_view fileName, std::string cause);
  };

  // The sections of one tile held in memory at most: the largest real tiles
  // hold a few megabytes of them; a damaged table that names more is an error
  // instead of an allocation of its size.
  static constexpr uint64_t kMaxHeldBytes = uint64_t{256} << 20;

  // One section's bytes in an 8-byte aligned buffer; moved, never copied.
  class Handle {
   public:
    Handle() = default;
    Handle(std::unique_ptr<uint64_t[]> words, uint64_t size, std::string name);

    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(words_.get()); }
    uint64_t Size() const { return size_; }
    bool IsNull() const { return words_ == nullptr; }
    const std::string& GetName() const { return name_; }

   private:
    std::unique_ptr<uint64_t[]> words_;
    uint64_t size_ = 0;
    std::string name_;
  };

  // The descriptor stays owned by the caller.
  MappedFile(int fd, std::string name);

  // Reads a section that the format maps: its offset must be 8-byte aligned,
  // as the readers of its structures read whole words.
  Handle Map(uint64_t offset, uint64_t size) const;
  // Reads a section that the format reads through the file, at any offset.
  Handle Hold(uint64_t offset, uint64_t size) const;

 private:
  void CheckRange(uint64_t offset, uint64_t size) const;

  std::string name_;
  int fd_;
  uint64_t size_ = 0;
  // What the sections read so far hold; opening a tile is one thread's work.
  mutable uint64_t held_ = 0;
};

// The reader of one section held in memory.
class MappedFileReader {
 public:
  MappedFileReader() = default;
  explicit MappedFileReader(MappedFile::Handle handle) : handle_(std::move(handle)) {}

  const uint8_t* Data() const { return handle_.Data(); }
  uint64_t Size() const { return handle_.Size(); }
  const std::string& GetName() const { return handle_.GetName(); }

 private:
  MappedFile::Handle handle_;
};

}  // namespace kvist::io
