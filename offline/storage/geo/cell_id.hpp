// A quadtree cell over an index box: its path code and level, with the two keys
// stored in index files (digit text and level z-order number).
#pragma once

#include <cstdint>
#include <string>

namespace kvist::covering {

class CellId {
 public:
  CellId() = default;
  CellId(uint64_t code, uint8_t level) : m_code(code), m_level(level) {}

  static CellId Root() { return {}; }
  uint64_t Code() const { return m_code; }
  uint8_t Level() const { return m_level; }
  CellId Parent() const { return {m_code >> 2, static_cast<uint8_t>(m_level - 1)}; }
  CellId Child(uint32_t k) const { return {m_code * 4 + k, static_cast<uint8_t>(m_level + 1)}; }
  CellId AncestorAtLevel(uint8_t level) const { return {m_code >> (2 * (m_level - level)), level}; }

  // The path digits '0' to '3' from the top; the root's text is empty.
  std::string ToString() const {
    std::string text(m_level, '0');
    for (uint8_t i = 0; i < m_level; ++i) {
      text[i] = static_cast<char>('0' + ((m_code >> (2 * (m_level - 1 - i))) & 3));
    }
    return text;
  }

  // Pre-order number among the cells of levels 0 to depth - 1, the root being 1.
  uint64_t ToInt64LevelZOrder(uint8_t depth) const {
    const CellId cell = m_level >= depth ? AncestorAtLevel(depth - 1) : *this;
    uint64_t key = 1;
    for (uint8_t j = 1; j <= cell.m_level; ++j) {
      const uint64_t digit = (cell.m_code >> (2 * (cell.m_level - j))) & 3;
      key += 1 + digit * SubtreeSize(depth - j);
    }
    return key;
  }

  // Number of cells of a full subtree h levels high.
  static uint64_t SubtreeSize(int h) { return ((uint64_t{1} << (2 * h)) - 1) / 3; }

  friend bool operator==(const CellId&, const CellId&) = default;
  friend bool operator<(const CellId& a, const CellId& b) {
    return a.m_level != b.m_level ? a.m_level < b.m_level : a.m_code < b.m_code;
  }

  // As a heap comparison, puts the smallest level, then the smallest code, on top.
  struct GreaterLevelOrder {
    bool operator()(const CellId& a, const CellId& b) const {
      return a.m_level != b.m_level ? a.m_level > b.m_level : a.m_code > b.m_code;
    }
  };

 private:
  uint64_t m_code = 0;
  uint8_t m_level = 0;
};

}  // namespace kvist::covering
