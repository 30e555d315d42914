// Fuzzes the reader of settings files, which another writer may have made in
// either form: any input, XML or binary, gives a value or a decoding error
// within the reader's bounds, never a crash or a hang.
#include <cstdint>
#include <span>

#include "lumora/platform/host/property_list_serialization.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)lumora::host::property_list::read(std::span(data, size));
  return 0;
}
