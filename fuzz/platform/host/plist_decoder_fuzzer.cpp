// Fuzzes the binary property-list reader and the decoder: any input gives a
// value or a decoding error, the writer's check lets through exactly what the
// reader reads as a record file, and whatever decodes encodes again (what was read can be
// written back) and reads back to the same bytes, the records of a list
// whose others do not decode included. A record file's elements, written
// again an element at a time, are all written, and the reader takes the
// list: the list writer counts what reading costs as the reader does.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/platform/host/fuzz_record.hpp"

using namespace lumora::host;

namespace {

template <typename T>
void roundTrip(const T& value) {
  auto encoded = PropertyListEncoder::encode(value);
  if (!encoded) std::abort();
  auto again = PropertyListDecoder::decode<T>(*encoded);
  if (!again) std::abort();
  auto reencoded = PropertyListEncoder::encode(*again);
  if (!reencoded || *reencoded != *encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span bytes(data, size);
  // Record files: a root array read one element at a time.
  std::vector<PropertyListValue> read;
  const auto elements = property_list::readBinaryElements(
      bytes, [&read](size_t, size_t, const PropertyListValue& element) {
        read.push_back(element);
        return true;
      });
  const bool readAsRecords = elements.hasValue() && !*elements;
  if (readAsRecords != !property_list::whyNotReadBack(bytes)) std::abort();
  if (readAsRecords) {
    const auto written = PropertyListEncoder::encodeEach(read);
    if (!written || !written->leftOut.empty() || property_list::whyNotReadBack(written->bytes)) {
      std::abort();
    }
  }
  if (auto tree = PropertyListDecoder::decode<PropertyListValue>(bytes)) roundTrip(*tree);
  if (auto records = PropertyListDecoder::decode<std::vector<fuzz::FuzzRecord>>(bytes)) {
    roundTrip(*records);
  }
  // Records that do not decode left out, the others kept.
  const auto others = PropertyListDecoder::decodeList<fuzz::FuzzRecord>(
      bytes, [](size_t, const PropertyListValue&, const DecodingError&) {});
  if (others) roundTrip(*others);
  return 0;
}
