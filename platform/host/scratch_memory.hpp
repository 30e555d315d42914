// Memory for short-lived, large structures such as the tree of a record
// file being encoded: bump allocation in chunks that go back to a spare
// list of the thread when the owner is done, so the next structure reuses
// pages already mapped instead of faulting fresh ones in; on virtual
// machines a page fault can cost more than filling the page. The spare list
// keeps at most a few megabytes; larger requests get chunks of their own.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace lumora::host {

class ScratchMemory final : public std::pmr::memory_resource {
 public:
  ScratchMemory() = default;
  ~ScratchMemory() override;
  ScratchMemory(const ScratchMemory&) = delete;
  ScratchMemory& operator=(const ScratchMemory&) = delete;

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
  };

  void* do_allocate(size_t bytes, size_t alignment) override;
  // Memory is given back all at once, with the owner.
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::vector<Chunk> chunks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace lumora::host
