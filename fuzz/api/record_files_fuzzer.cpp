// Record files as the record providers read them: any bytes decode to a list
// of history or favorite records or to the platform's decoding error, alike
// whether read whole (within its lower ceiling of values) or one record's
// tree at a time into shared records, and
// a list that decodes writes, reads back and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "lumora/api/records/favorite_record.hpp"
#include "lumora/api/records/history_record.hpp"

namespace {

template <typename Record>
void readWriteRead(std::span<const uint8_t> bytes) {
  using lumora::host::PropertyListDecoder;
  using lumora::host::PropertyListEncoder;
  const auto records = PropertyListDecoder::decode<std::vector<Record>>(bytes);
  const auto shared = PropertyListDecoder::decodeList<std::shared_ptr<const Record>>(bytes);
  // Built whole, a list may hold fewer values than read a record at a time.
  const bool overTreeBudget =
      !records && records.error().debugDescription.ends_with("(too many values).");
  if (overTreeBudget) return;
  if (shared.hasValue() != records.hasValue()) std::abort();
  if (!records) {
    if (!(shared.error() == records.error())) std::abort();
    return;
  }
  std::vector<std::reference_wrapper<const Record>> sharedRecords;
  for (const auto& record : *shared)
    sharedRecords.push_back(std::cref(*record));
  if (PropertyListEncoder::encode(sharedRecords) != PropertyListEncoder::encode(*records)) {
    std::abort();
  }
  // Every value read has a written form.
  const auto written = PropertyListEncoder::encode(*records);
  if (!written) std::abort();
  const auto again = PropertyListDecoder::decode<std::vector<Record>>(*written);
  if (!again) std::abort();
  const auto rewritten = PropertyListEncoder::encode(*again);
  if (!rewritten || *rewritten != *written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  readWriteRead<LumoraSearch::HistoryRecord>(bytes);
  readWriteRead<LumoraSearch::FavoriteRecord>(bytes);
  return 0;
}
