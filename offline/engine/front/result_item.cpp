#include "offline/engine/front/result_item.hpp"

#include <cmath>
#include <limits>
#include <tuple>

#include "offline/engine/front/type_names.hpp"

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

// A score that is not a number ranks last, so the order stays strict and weak.
double rankingScore(double score) {
  return std::isnan(score) ? -std::numeric_limits<double>::infinity() : score;
}

}  // namespace

bool RanksBefore(const ResultItem& a, const ResultItem& b) {
  const double scoreA = rankingScore(a.score);
  const double scoreB = rankingScore(b.score);
  if (scoreA != scoreB) return scoreA > scoreB;
  return std::tie(a.id.region, a.id.type, a.id.id, a.name) <
         std::tie(b.id.region, b.id.type, b.id.id, b.name);
}

}  // namespace api
