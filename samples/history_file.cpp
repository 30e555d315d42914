/*
 * Finds the history provider's record file, reads it up to RecordFile::kMaxBytes, decodes it as a
 * property list of history records and sorts them newest first. Each failing step returns the
 * listing as filled so far, so `present` is true once the file exists, even when it cannot be read
 * or decoded.
 */
#include "samples/history_file.hpp"

#include <algorithm>

#include <lumora/api/records/codable_persistent_service.hpp>
#include <lumora/api/records/local_data_provider.hpp>
#include <lumora/platform/host/property_list_decoder.hpp>
#include <lumora/platform/host/regular_file.hpp>

namespace sample {

HistoryListing readHistoryFile() {
  using Provider = LumoraSearch::LocalDataProvider<LumoraSearch::HistoryRecord>;
  HistoryListing listing;
  const auto url = LumoraSearch::recordFileUrl(Provider::recordFileName());
  if (!url) return listing;
  listing.file = url->path();
  // Read only, as the provider reads it: the provider itself sets a file it
  // cannot read aside.
  if (!lumora::host::fileIdentity(listing.file)) return listing;
  listing.present = true;
  const auto contents =
      lumora::host::readRegularFile(listing.file, LumoraSearch::RecordFile::kMaxBytes);
  if (!contents) return listing;
  auto records =
      lumora::host::PropertyListDecoder::decodeList<LumoraSearch::HistoryRecord>(contents->bytes);
  if (!records) return listing;
  listing.records = std::move(*records);
  // The comparison b < a sorts by descending timestamp, and the stable sort keeps file order among
  // records with equal timestamps.
  std::stable_sort(listing.records.begin(), listing.records.end(),
                   [](const auto& a, const auto& b) { return b.timestamp() < a.timestamp(); });
  return listing;
}

}  // namespace sample
