// Section names: a family base name followed by suffixes.
#pragma once

#include <string>
#include <string_view>

namespace fext {

// Suffixes are joined to a base name with Concat to form the tags of the container's table.
inline constexpr std::string_view SUF_SIZE = "_size";
inline constexpr std::string_view SUF_CHARS = "_chars";
inline constexpr std::string_view SUF_LEAFS = "_leafs";
inline constexpr std::string_view SUF_TOPOLOGY = "_topology";
inline constexpr std::string_view SUF_ENDING = "_ending";
inline constexpr std::string_view SUF_LEAF_OFFSETS = "_leafOffsets";
inline constexpr std::string_view SUF_SEARCH = "_search";
inline constexpr std::string_view SUF_PLAIN = "_plain";
inline constexpr std::string_view SUF_OFFSET = "_offset";
inline constexpr std::string_view SUF_IDX = "_idx";
inline constexpr std::string_view SUF_GEOMETRY = "_geometry";
inline constexpr std::string_view SUF_GEOINDEX = "_geoindex";
inline constexpr std::string_view SUF_GRID = "_grid";
// Unlike the suffixes, this one begins with a dot and is looked up as a whole tag.
inline constexpr std::string_view META = ".c_meta";

// For example, Concat("geo", SUF_IDX) gives "geo_idx".
inline std::string Concat(std::string_view base, std::string_view suffix) {
  std::string name(base);
  name += suffix;
  return name;
}

}  // namespace fext
