/*
 * Replaces the global operator new and delete so that each block they hand out adds its usable
 * size to a shared held count, and each block they free subtracts it. Every allocation also lifts
 * a shared peak with a compare-and-swap loop. ResetPeakHeap sets the base and the peak to what is
 * held now, and PeakHeapGrowth returns the peak minus that base. All three counters are relaxed
 * atomics, so threads may allocate at once.
 */
#include "bench/support/peak_heap.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> base{0};

void* Take(size_t size) {
  // A zero-byte request becomes one byte, so a null return only ever means malloc failed.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) return nullptr;
  // Counts malloc_usable_size, which can exceed the request, so the figure is what malloc really
  // reserves.
  const size_t now =
      held.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t high = peak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads high, so the loop ends once the peak is at least now.
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Give(void* p) {
  if (p == nullptr) return;
  held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Take(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Take(size);
}
void operator delete(void* p) noexcept {
  Give(p);
}
void operator delete[](void* p) noexcept {
  Give(p);
}
void operator delete(void* p, size_t) noexcept {
  Give(p);
}
void operator delete[](void* p, size_t) noexcept {
  Give(p);
}

namespace benchdata {

void ResetPeakHeap() {
  base = held.load();
  peak = base.load();
}

size_t PeakHeapGrowth() {
  return peak.load() - base.load();
}

}  // namespace benchdata
