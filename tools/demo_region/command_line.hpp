// What the demo region's programs share on their command lines: the default
// countries and comma-separated lists.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace demoregion {

inline constexpr const char* kDemoCountries = "FR,DE,GB,IT,ES";

inline std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace demoregion
