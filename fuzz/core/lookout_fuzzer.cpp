// Fuzzes the Lookout reader: suggestion lists and retrieved features.
#include <cstddef>
#include <cstdint>

#include "fuzz/core/parsed_results_checks.hpp"
#include "lumora/core/results/lookout_parser.hpp"

using namespace lumora::search;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::checkParse(parser::LookoutParser::parseSuggest, data, size);
  fuzz::checkParse(parser::LookoutParser::parseResult, data, size);
  return 0;
}
