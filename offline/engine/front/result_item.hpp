// One hit of an offline query as the front merges, ranks and converts it: who
// found it, what it is called, where it is and the places above it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/offline/engine/context/search_result.hpp"
#include "lumora/offline/storage/geo/point_rect.hpp"

namespace api {

struct ResultItem {
  struct ID {
    std::string region;  // the name of the worker that found the hit
    search::Type type = search::Type::Poi;
    uint32_t id = search::kNoId;

    // "<region>:<type name>:<id>", e.g. "5-17-9:street:42".
    std::string Serialize() const;
  };

  // House number, street, then every named parent, e.g. "12 Main Street, Springfield".
  std::string FormatAddress() const;

  ID id;
  std::string name;
  std::string houseNumber;
  std::string street;
  std::vector<std::pair<uint8_t, std::string>> parents;  // (kind bits, name), nearest first
  double score = 0;
  kvist::Point center;
  std::optional<kvist::Point> entrance;
};

// Result order, total: higher score first (a score that is not a number
// last); equal scores by identifier, name and centre, so the order never
// depends on which worker finished first.
bool RanksBefore(const ResultItem& a, const ResultItem& b);

}  // namespace api
