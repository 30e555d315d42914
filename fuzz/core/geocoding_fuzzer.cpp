// Fuzzes the Geocoding reader and its per-language bookkeeping.
#include <cstddef>
#include <cstdint>

#include "fuzz/core/parsed_results_checks.hpp"
#include "lumora/core/results/geocoding_parser.hpp"

using namespace lumora::search;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::checkParse(parser::GeocodingV5Parser::parseResponse, data, size);
  return 0;
}
