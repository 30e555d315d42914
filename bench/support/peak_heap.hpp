// The most heap a stretch of a benchmark held: the program that links
// peak_heap.cpp counts every block of operator new it holds.
#pragma once

#include <cstddef>

namespace benchdata {

// Starts a stretch: its peak is measured from what is held now.
void ResetPeakHeap();
// The most bytes held at once since the reset, above what was held then.
size_t PeakHeapGrowth();

}  // namespace benchdata
