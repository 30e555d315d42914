// Read-only memory mappings of sections of an index file.
#pragma once

#include <cstdint>
#include <string>

#include "offline/storage/io/exception.hpp"

namespace kvist::io {

class MappedFile {
 public:
  class MapException : public IOException {
   public:
    MapException(uint64_t offset, uint64_t size, std::string_view fileName, std::string cause);
  };

  // One mapped section; moved, never copied; unmapped when destroyed.
  class Handle {
   public:
    Handle() = default;
    Handle(const uint8_t* data, void* base, uint64_t size, uint64_t length, std::string name);
    Handle(Handle&& other) noexcept { Assign(std::move(other)); }
    Handle& operator=(Handle&& other) noexcept {
      Assign(std::move(other));
      return *this;
    }
    ~Handle() { Unmap(); }

    void Assign(Handle&& other) noexcept;
    void Unmap() noexcept;

    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    bool IsNull() const { return data_ == nullptr; }
    const std::string& GetName() const { return name_; }

   private:
    const uint8_t* data_ = nullptr;
    void* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t length_ = 0;
    std::string name_;
  };

  // The descriptor stays owned by the caller.
  MappedFile(int fd, std::string name);

  Handle Map(uint64_t offset, uint64_t size) const;

 private:
  std::string name_;
  int fd_;
  uint64_t size_ = 0;
};

// The reader of one mapped section.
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
