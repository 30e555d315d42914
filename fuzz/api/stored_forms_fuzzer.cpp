// Record-file bytes read as each public value with a stored form: any input
// gives a value or the platform's decoding error, and a value read writes
// and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/bounding_box.hpp"
#include "lumora/api/values/dovu.hpp"
#include "lumora/api/values/route.hpp"
#include "lumora/api/values/search_request_options.hpp"
#include "lumora/api/values/search_result_metadata.hpp"
#include "lumora/api/values/search_result_type.hpp"
#include "lumora/api/values/task_values.hpp"

namespace {

template <typename T>
void readWriteRead(std::span<const uint8_t> bytes) {
  using lumora::host::PropertyListDecoder;
  using lumora::host::PropertyListEncoder;
  const auto value = PropertyListDecoder::decode<T>(bytes);
  if (!value) return;
  const auto written = PropertyListEncoder::encode(*value);
  if (!written || !PropertyListDecoder::decode<T>(*written)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace LumoraSearch;
  const std::span<const uint8_t> bytes(data, size);
  readWriteRead<Address>(bytes);
  readWriteRead<SearchResultMetadata>(bytes);
  readWriteRead<SearchSuggestType>(bytes);
  readWriteRead<SearchResultType>(bytes);
  readWriteRead<RoutablePoint>(bytes);
  readWriteRead<BoundingBox>(bytes);
  readWriteRead<Route>(bytes);
  readWriteRead<SearchRequestOptions>(bytes);
  readWriteRead<Dovu>(bytes);
  readWriteRead<AddressAutofill::AddressComponent::Kind>(bytes);
  return 0;
}
