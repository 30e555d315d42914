// A whole value written out as indented text, for log lines: a value is shown
// through its stored form, so every field that is kept is shown.
#pragma once

#include <string>

#include "lumora/platform/host/property_list_encoder.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace LumoraSearch {

// The tree one entry or element a line, nested entries indented by two.
std::string dumpTree(const lumora::host::PropertyListValue& tree);

template <typename T>
std::string dumpDescription(const T& value) {
  auto tree = lumora::host::PropertyListEncoder::encodeValue(value);
  if (!tree) return "- <" + tree.error().description() + ">\n";
  return dumpTree(*tree);
}

}  // namespace LumoraSearch
