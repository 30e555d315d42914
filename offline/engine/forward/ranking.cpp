/*
 * Scores candidates of each result kind by how many query tokens their texts match, by their
 * distance and, for places and points, by their stored rank. Items are then ordered by errors,
 * score and id.
 */
#include "lumora/offline/engine/forward/ranking.hpp"

#include <algorithm>
#include <cmath>

namespace search::ranking {

namespace {

constexpr double kRadians = 0.017453292519943295;

// Feeds all candidate texts into one tokenizer and asks the query's tokenizer how many of its
// tokens that tokenizer matches.
uint32_t Matched(const SearchContext& c, std::initializer_list<const std::string*> texts) {
  Tokenizer candidate(c.GetSettings());
  for (const std::string* text : texts)
    candidate.AppendTokens(*text);
  return c.GetTokenizer().GetMatchedCount(candidate);
}

}  // namespace

double Distance(const kvist::Point& a, const kvist::Point& b) {
  const double phiA = a.y * kRadians;
  const double phiB = b.y * kRadians;
  const double dPhi = std::sin((phiA - phiB) * 0.5);
  const double dLambda = std::sin((a.x * kRadians - b.x * kRadians) * 0.5);
  const double h = dPhi * dPhi + std::cos(phiB) * std::cos(phiA) * dLambda * dLambda;
  // This is the haversine formula; clamping 1 - h at zero keeps rounding from taking the square
  // root of a negative number.
  return std::atan2(std::sqrt(h), std::sqrt(std::max(1 - h, 0.0))) * 12745595.121712;
}

double Score(double sampleRank, uint32_t matched, double d, uint32_t storedRank,
             bool withStoredRank) {
  // With d = 16000 the penalty is 0.2, the proximity 1.25 and the closeness 0; with d = 500 they
  // are 0.00625, 20 and 0.5. Past d = 800000 the penalty jumps to 15.
  const double penalty = d / 8000 > 100 ? 15 : 0.1 * (d / 8000);
  const double proximity = 20000 / std::max(d, 1000.0);
  const double closeness = d < 1000 ? 1 - d / 1000 : 0;
  double score = sampleRank + 4.0 * matched;
  score -= penalty;
  score += proximity;
  if (withStoredRank) score += storedRank / 20.0;
  return score + closeness;
}

void CalcStreet(SearchResult::Street& item, const SearchResult::PreResult&,
                const SearchContext& c) {
  // The match count is kept within a byte, as it is for points.
  const uint32_t m = Matched(c, {&item.name}) % 256;
  item.score = Score(item.score, m, item.distance, 0, false);
}

void CalcPlace(SearchResult::Place& item, const SearchResult::PreResult& r,
               const SearchContext& c) {
  const uint32_t m = Matched(c, {&item.name}) % 256;
  item.score = Score(item.score, m, item.distance, c.GetRank(Type::Place, r.id), true);
}

void CalcPoi(SearchResult::Poi& item, const SearchResult::PreResult& r, const SearchContext& c) {
  const auto& query = c.GetTokenizer();
  const std::u32string* token = nullptr;
  // A token index outside the query's range passes no house-number token.
  if (r.houseNumberToken >= 0 && static_cast<size_t>(r.houseNumberToken) < query.Tokens().size()) {
    token = &query.Tokens()[r.houseNumberToken];
  }
  item.houseNumber = c.GetPoiHN(r.id, token);
  const uint32_t streetId = c.GetPoiStreet(r.id);
  if (streetId != kNoId) item.street = c.GetName(Type::Street, streetId);
  const uint32_t m0 = Matched(c, {&item.name, &item.houseNumber, &item.street});
  const uint32_t f = query.GetHNMatchedFactor(item.houseNumber, r.houseNumberToken);
  const uint32_t m = (f * m0) & 0xFF;
  item.score = Score(item.score, m, item.distance, c.GetRank(Type::Poi, r.id), true);
}

// Fewer errors come first, then a higher score, then a lower id, so equal items keep a fixed
// order.
bool ItemBefore(const SearchResult::Item& a, const SearchResult::Item& b) {
  if (a.errors != b.errors) return a.errors < b.errors;
  if (a.score != b.score) return a.score > b.score;
  return a.id < b.id;
}

}  // namespace search::ranking
