#include "lumora/offline/engine/front/result_item.hpp"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "lumora/offline/engine/front/type_names.hpp"

namespace api {

std::string ResultItem::ID::Serialize() const {
  return region + ":" + search::Type2String(type) + ":" + std::to_string(id);
}

std::string ResultItem::FormatAddress() const {
  std::string text = houseNumber;
  if (!street.empty()) {
    if (!text.empty()) text += ' ';
    text += street;
  }
  for (const auto& [kind, parentName] : parents) {
    if (parentName.empty()) continue;
    if (!text.empty()) text += ", ";
    text += parentName;
  }
  return text;
}

namespace {

// A value that is not a number sorts as `instead`, so the order stays strict
// and weak whatever a damaged tile holds.
double orderable(double value, double instead) {
  return std::isnan(value) ? instead : value;
}

}  // namespace

bool RanksBefore(const ResultItem& a, const ResultItem& b) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const double scoreA = orderable(a.score, -kInfinity);
  const double scoreB = orderable(b.score, -kInfinity);
  if (scoreA != scoreB) return scoreA > scoreB;
  const auto keyA = std::tie(a.id.region, a.id.type, a.id.id, a.name);
  const auto keyB = std::tie(b.id.region, b.id.type, b.id.id, b.name);
  if (keyA != keyB) return keyA < keyB;
  // Copies of one place from different tiles may differ in their centre only.
  return std::pair(orderable(a.center.x, kInfinity), orderable(a.center.y, kInfinity)) <
         std::pair(orderable(b.center.x, kInfinity), orderable(b.center.y, kInfinity));
}

}  // namespace api
