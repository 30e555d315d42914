#include "samples/history_file.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "api/records/codable_persistent_service.hpp"
#include "api/records/local_data_provider.hpp"
#include "platform/host/property_list_decoder.hpp"

namespace sample {

HistoryListing readHistoryFile() {
  using Provider = LumoraSearch::LocalDataProvider<LumoraSearch::HistoryRecord>;
  HistoryListing listing;
  const auto url = LumoraSearch::recordFileUrl(Provider::recordFileName());
  if (!url) return listing;
  listing.file = url->path();
  // Read only: the provider itself sets a file it cannot read aside.
  std::ifstream in(listing.file, std::ios::binary);
  if (!in) return listing;
  listing.present = true;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto records =
      lumora::host::PropertyListDecoder::decode<std::vector<LumoraSearch::HistoryRecord>>(bytes);
  if (!records) return listing;
  listing.records = std::move(*records);
  std::stable_sort(listing.records.begin(), listing.records.end(),
                   [](const auto& a, const auto& b) { return b.timestamp() < a.timestamp(); });
  return listing;
}

}  // namespace sample
