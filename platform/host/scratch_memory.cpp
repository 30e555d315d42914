#include "lumora/platform/host/scratch_memory.hpp"

#include <algorithm>

namespace lumora::host {
namespace {

// Below the allocator's threshold for mapping: a chunk beyond the spares
// goes back to the heap, not to the system.
constexpr size_t kChunkSize = size_t{64} << 10;
// Two megabytes at most stay with a thread between files.
constexpr size_t kMaxSpareChunks = 32;

std::vector<std::unique_ptr<std::byte[]>>& spareChunks() {
  thread_local std::vector<std::unique_ptr<std::byte[]>> spares;
  return spares;
}

}  // namespace

ScratchMemory::~ScratchMemory() {
  auto& spares = spareChunks();
  for (Chunk& chunk : chunks_) {
    if (chunk.size == kChunkSize && spares.size() < kMaxSpareChunks) {
      spares.push_back(std::move(chunk.bytes));
    }
  }
}

void* ScratchMemory::do_allocate(size_t bytes, size_t alignment) {
  void* at = next_;
  if (!std::align(alignment, bytes, at, left_)) {
    const size_t size = std::max(kChunkSize, bytes + alignment);
    auto& spares = spareChunks();
    if (size == kChunkSize && !spares.empty()) {
      chunks_.push_back({std::move(spares.back()), size});
      spares.pop_back();
    } else {
      chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    }
    at = chunks_.back().bytes.get();
    left_ = size;
    std::align(alignment, bytes, at, left_);
  }
  next_ = static_cast<std::byte*>(at) + bytes;
  left_ -= bytes;
  return at;
}

}  // namespace lumora::host
