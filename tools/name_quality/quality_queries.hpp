// The queries of the name quality check: places of the demo data drawn with a
// fixed seed, each typed the ways people type a place name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo_region/cities_package.hpp"

namespace namequality {

enum class QueryKind { Exact, WithoutAccents, Prefix, OneTypo, WithDivision };
inline constexpr QueryKind kQueryKinds[] = {QueryKind::Exact, QueryKind::WithoutAccents,
                                            QueryKind::Prefix, QueryKind::OneTypo,
                                            QueryKind::WithDivision};

const char* KindName(QueryKind kind);

struct Query {
  QueryKind kind;
  std::string text;
  const demoregion::CityRecord* place;
};

// `count` distinct places of the chosen countries, the same ones for the same
// package and seed.
std::vector<const demoregion::CityRecord*> DrawPlaces(const demoregion::CitiesPackage& package,
                                                      const std::vector<std::string>& countries,
                                                      size_t count, uint32_t seed);

// Lower case, and every letter without its marks ("Kempten (Allgäu)" is typed
// "kempten (allgau)"; "Floß" stays "floß").
std::string WithoutAccents(const std::string& name);

// The first half of the name's characters, at least four, without the
// delimiters it would end on.
std::string PrefixOf(const std::string& name);

// The name with one letter of its longest word replaced, left out or added,
// never the first, so that the word keeps four letters; nothing when no word
// has four, as no search forgives a typo in a shorter word.
std::optional<std::string> WithOneTypo(const std::string& name, uint32_t random);

// The name followed by its first-level division; nothing when the package
// names no division.
std::optional<std::string> WithDivision(const demoregion::CityRecord& place,
                                        const demoregion::CitiesPackage& package);

// Every kind of query for each place; the typo of a place depends on the seed.
std::vector<Query> QueriesFor(const std::vector<const demoregion::CityRecord*>& places,
                              const demoregion::CitiesPackage& package, uint32_t seed);

}  // namespace namequality
