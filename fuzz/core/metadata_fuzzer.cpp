// Fuzzes the metadata reader: the input is any JSON document, read as the
// "metadata" member of a result, and each member of it as well.
#include <cstddef>
#include <cstdint>

#include "fuzz/core/parsed_results_checks.hpp"
#include "lumora/core/results/omni_parser.hpp"

using namespace lumora::search;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  parser::JsonDocument document;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!parser::SearchParser::parseDocument(text, document)) return 0;
  FinalResult result;
  parser::OmniParser::parseMetadata(result, document);
  for (const auto& member : parser::membersOf(document)) {
    parser::OmniParser::parseMetadata(result, member.value);
    ResultMetadata direct;
    direct.openHours = parser::OmniParser::parseOpenHours(member.value);
    direct.primaryPhoto = parser::OmniParser::parsePhotos(member.value);
    fuzz::checkMetadata(direct);
  }
  if (result.metadata) fuzz::checkMetadata(*result.metadata);
  return 0;
}
