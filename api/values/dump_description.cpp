/*
 * Renders a property-list tree as indented text lines. A container gets a '▿' line with its
 * element or entry count, and its children follow one level deeper. A scalar gets a '- ' line with
 * its text. dumpTree starts the recursion at depth zero with no label.
 */
#include "lumora/api/values/dump_description.hpp"

#include <charconv>
#include <iomanip>
#include <sstream>

#include "lumora/platform/host/iso8601.hpp"

namespace LumoraSearch {
namespace {

using lumora::host::PropertyListArray;
using lumora::host::PropertyListData;
using lumora::host::PropertyListDictionary;
using lumora::host::PropertyListValue;

std::string scalarText(const PropertyListValue& value) {
  if (auto flag = value.get<bool>()) return *flag ? "true" : "false";
  if (auto number = value.get<int64_t>()) return std::to_string(*number);
  // Without a format argument, to_chars writes the shortest text that reads back to the same
  // double, and any double's shortest form fits in 32 characters.
  if (auto real = value.get<double>()) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, *real).ptr;
    return std::string(text, end);
  }
  if (auto text = value.get<std::string>()) {
    std::ostringstream quoted;
    // std::quoted wraps the text in double quotes and escapes embedded quotes and backslashes.
    quoted << std::quoted(*text);
    return quoted.str();
  }
  if (auto date = value.get<lumora::host::Date>()) return lumora::host::iso8601::format(*date);
  // Binary data shows only its size, for example "16 bytes".
  if (auto data = value.get<PropertyListData>()) return std::to_string(data->size()) + " bytes";
  // Any other kind shows as empty text after the prefix.
  return {};
}

void dump(const PropertyListValue& value, const std::string& label, int depth, std::string& out) {
  // Two spaces per level, so depth 2 gives four spaces.
  const std::string indent(2 * depth, ' ');
  const std::string prefix = label.empty() ? "" : label + ": ";
  if (auto array = value.get<PropertyListArray>()) {
    out += indent + "▿ " + prefix + std::to_string(array->size()) + " elements\n";
    for (const auto& element : *array)
      dump(element, "", depth + 1, out);
  } else if (auto dictionary = value.get<PropertyListDictionary>()) {
    out += indent + "▿ " + prefix + std::to_string(dictionary->size()) + " entries\n";
    // Dictionary children take their key as label; array children have none.
    for (const auto& [key, entry] : dictionary->entries())
      dump(entry, key, depth + 1, out);
  } else {
    out += indent + "- " + prefix + scalarText(value) + "\n";
  }
}

}  // namespace

std::string dumpTree(const PropertyListValue& tree) {
  std::string out;
  dump(tree, "", 0, out);
  return out;
}

}  // namespace LumoraSearch
