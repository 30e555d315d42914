/*
 * Keeps the edition as one process-wide atomic counter; both reading and advancing use relaxed
 * ordering, so it orders no other memory.
 */
#include "lumora/core/user_records/user_records_edition.hpp"

#include <atomic>

namespace lumora::search {
namespace {

std::atomic<uint64_t> edition{0};

}  // namespace

uint64_t userRecordsEdition() {
  return edition.load(std::memory_order_relaxed);
}

void advanceUserRecordsEdition() {
  edition.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lumora::search
