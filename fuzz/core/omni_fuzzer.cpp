// Fuzzes the Omni reader: suggestion lists, retrieved features and the
// category list over the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/core/parsed_results_checks.hpp"
#include "lumora/core/results/omni_parser.hpp"

using namespace lumora::search;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::checkParse(parser::OmniParser::parseSuggest, data, size);
  fuzz::checkParse(parser::OmniParser::parseResult, data, size);
  std::vector<Category> categories;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (parser::OmniParser::parseCategories(text, categories)) {
    for (const auto& category : categories) {
      fuzz::require(!category.id.empty());
      fuzz::requireUtf8(category.id);
      fuzz::requireUtf8(category.name);
      fuzz::requireUtf8(category.icon);
    }
  }
  return 0;
}
