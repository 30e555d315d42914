// Places met by one walk: a few inline, a hash set past that, so walks along
// long (or hostile, cyclic) parent chains stay linear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace search {

class VisitedIds {
 public:
  bool Contains(uint32_t id) const {
    if (m_many.empty()) return std::find(m_few.begin(), m_few.end(), id) != m_few.end();
    return m_many.count(id) != 0;
  }

  // False when the id was there already.
  bool Insert(uint32_t id) {
    if (Contains(id)) return false;
    if (m_many.empty() && m_few.size() < kInline) {
      m_few.push_back(id);
    } else {
      if (m_many.empty()) m_many.insert(m_few.begin(), m_few.end());
      m_many.insert(id);
    }
    return true;
  }

 private:
  static constexpr size_t kInline = 8;
  kvist::util::buffer_vector<uint32_t, kInline> m_few;
  std::unordered_set<uint32_t> m_many;
};

}  // namespace search
