// The score terms of a ranked item: sample rank, matched query tokens,
// distance from the viewport centre and the object's stored rank.
#pragma once

#include <cstdint>

#include "lumora/offline/engine/context/search_context.hpp"
#include "lumora/offline/engine/forward/pre_result.hpp"

namespace search::ranking {

// Great-circle distance in metres between two points of degrees.
double Distance(const kvist::Point& a, const kvist::Point& b);

// Score = s + 4 m - p + q + k / 20 + b for matched count m, stored rank k,
// and the distance terms of the item's distance.
double Score(double sampleRank, uint32_t matched, double distance, uint32_t storedRank,
             bool withStoredRank);

void CalcPoi(SearchResult::Poi& item, const SearchResult::PreResult& r, const SearchContext& c);
void CalcStreet(SearchResult::Street& item, const SearchResult::PreResult& r,
                const SearchContext& c);
void CalcPlace(SearchResult::Place& item, const SearchResult::PreResult& r, const SearchContext& c);

// Fewer errors first, then higher score; exact ties by id so that the order is stable.
bool ItemBefore(const SearchResult::Item& a, const SearchResult::Item& b);

}  // namespace search::ranking
