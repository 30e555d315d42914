// Hands out the three ranked lists of a result as one sequence: fewer errors
// first, then higher score; among equals the earlier kind (poi, street, place).
#pragma once

#include <cstdint>

#include "lumora/offline/engine/context/search_result.hpp"

namespace search {

class SearchResult::Iterator {
 public:
  explicit Iterator(const SearchResult& result) : m_result(result) {}

  bool IsEnd() const {
    return m_next[0] >= m_result.pois.size() && m_next[1] >= m_result.streets.size() &&
           m_next[2] >= m_result.places.size();
  }
  // Called only while IsEnd is false.
  const Item& Next();
  Type GetType() const { return m_type; }

 private:
  const SearchResult& m_result;
  uint64_t m_next[3] = {0, 0, 0};
  Type m_type = Type::Poi;
};

}  // namespace search
