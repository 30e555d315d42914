// Typo-tolerant lookup in a names trie: a depth-first walk that keeps one row
// of the edit-distance table per node and leaves a subtree once no cell of its
// row is within the token's error budget. Complete tokens match whole keys,
// the unfinished last token matches the beginnings of keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/context/ranges_holder.hpp"
#include "lumora/offline/storage/trie/names_search_index.hpp"
#include "lumora/text/ascii.hpp"
#include "lumora/text/utf.hpp"

namespace ds::trie {

using Handle = Trie<>::NodeHandle;

// The cells of one row of the edit-distance table that can be within the
// budget: at depth d (code points read) cell j is at least |j - d|, so only
// cells d - budget to d + budget are kept; every value is capped at budget + 1,
// which keeps all values up to the budget exact. Cell k of a row stands for
// column depth - budget + k, so a row's cell k and k + 1 are the columns j - 1
// and j of the next row's cell k.
class BandRow {
 public:
  static constexpr uint16_t kMaxBudget = 3;

  BandRow(const std::u32string& token, uint16_t budget)
      : m_budget(std::min(budget, kMaxBudget)),
        m_size(static_cast<uint8_t>(2 * m_budget + 1)),
        m_token(&token) {
    const auto n = static_cast<int64_t>(token.size());
    for (size_t k = 0; k < m_size; ++k) {
      const int64_t j = Column(k);
      m_cells[k] = j < 0 || j > n ? Cap() : static_cast<uint8_t>(std::min<int64_t>(j, Cap()));
    }
  }

  // The row after reading code point c.
  BandRow Transition(char32_t c) const {
    BandRow next = *this;
    ++next.m_depth;
    const int64_t n = static_cast<int64_t>(m_token->size());
    const uint8_t cap = Cap();
    uint8_t left = cap;  // the next row's previous cell
    for (size_t k = 0; k < m_size; ++k) {
      const int64_t j = next.Column(k);
      const uint8_t up = k + 1 < m_size ? m_cells[k + 1] : cap;  // column j of this row
      uint8_t v = cap;
      if (j == 0) {
        v = static_cast<uint8_t>(up + 1);
      } else if (j > 0 && j <= n) {
        const uint8_t diagonal = m_cells[k];  // column j - 1 of this row
        v = (*m_token)[j - 1] == c ? diagonal
                                   : static_cast<uint8_t>(1 + std::min({diagonal, up, left}));
      }
      left = std::min(v, cap);
      next.m_cells[k] = left;
    }
    return next;
  }

  // The distance between the whole token and the path, capped.
  uint32_t Last(size_t tokenSize) const {
    const int64_t k = static_cast<int64_t>(tokenSize) - Column(0);
    return k < 0 || k >= m_size ? Cap() : m_cells[k];
  }
  uint32_t Min() const { return *std::min_element(m_cells.begin(), m_cells.begin() + m_size); }

 private:
  uint8_t Cap() const { return static_cast<uint8_t>(m_budget + 1); }
  int64_t Column(size_t k) const {
    return static_cast<int64_t>(m_depth) - m_budget + static_cast<int64_t>(k);
  }

  uint16_t m_budget;
  uint8_t m_size;
  uint32_t m_depth = 0;
  const std::u32string* m_token;
  std::array<uint8_t, 2 * kMaxBudget + 1> m_cells{};
};

// Byte children of a node in ascending label order, with their first leaf ranks.
template <class Fn>
void ForEachChild(const SuccinctTrieReader<>& reader, Handle h, Fn&& fn) {
  const auto [first, count] = reader.Children(h.m_id);
  uint64_t rank = uint64_t{h.m_rank} + (reader.IsEnding(h.m_id) ? 1 : 0);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t node = first + i;
    fn(reader.Label(node), Handle{static_cast<uint32_t>(node), static_cast<uint32_t>(rank)});
    rank += reader.SubtreeSize(node);
  }
}

// Up to four UTF-8 bytes of a code point being assembled along a chain of edges.
struct UCharT {
  uint8_t bytes[4] = {};
  uint8_t count = 0;
};

inline int ContinuationBytes(uint8_t b) {
  if (b < 0x80) return 0;
  if ((b & 0xE0) == 0xC0) return 1;
  if ((b & 0xF0) == 0xE0) return 2;
  if ((b & 0xF8) == 0xF0) return 3;
  return -1;  // not a lead byte: such an edge is skipped
}

inline char32_t Decode(const UCharT& u) {
  static constexpr uint8_t kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = u.bytes[0] & kLeadMask[u.count - 1];
  for (uint8_t i = 1; i < u.count; ++i)
    c = (c << 6) | (u.bytes[i] & 0x3F);
  return c;
}

template <class Fn>
void ForEachChainImpl(const SuccinctTrieReader<>& reader, Handle h, uint8_t left, UCharT u,
                      Fn& fn) {
  if (left == 0) {
    fn(Decode(u), h);
    return;
  }
  ForEachChild(reader, h, [&](uint8_t b, Handle g) {
    UCharT next = u;
    next.bytes[next.count++] = b;
    ForEachChainImpl(reader, g, static_cast<uint8_t>(left - 1), next, fn);
  });
}

// Children of a node by code point, each with the node its last byte leads to.
template <class Fn>
void ForEachCodePointChild(const SuccinctTrieReader<>& reader, Handle h, Fn&& fn) {
  ForEachChild(reader, h, [&](uint8_t b, Handle g) {
    const int more = ContinuationBytes(b);
    if (more < 0) return;
    UCharT u;
    u.bytes[u.count++] = b;
    ForEachChainImpl(reader, g, static_cast<uint8_t>(more), u, fn);
  });
}

struct ErrorCorrectionRes {
  Handle node;
  BandRow row;
};

// Walks from the start node; calls visit(node, row) per popped entry, which
// returns whether to push the children. Each node of a tree is popped once at
// most, so more pops than nodes mean a damaged trie.
template <class Visit>
void CorrectionWalk(const SuccinctTrieReader<>& reader, uint16_t budget,
                    const std::u32string& token, Handle start, Visit&& visit) {
  std::vector<ErrorCorrectionRes> stack;
  stack.push_back({start, BandRow(token, budget)});
  uint64_t pops = 0;
  while (!stack.empty()) {
    if (++pops > reader.NodeCount() + 1) kvist::ThrowCorrupted("trie walk");
    ErrorCorrectionRes entry = std::move(stack.back());
    stack.pop_back();
    if (!visit(entry.node, entry.row)) continue;
    ForEachCodePointChild(reader, entry.node, [&](char32_t c, Handle g) {
      BandRow next = entry.row.Transition(c);
      if (next.Min() <= budget) stack.push_back({g, std::move(next)});
    });
  }
}

// Reports (leaf rank, distance) of every key within the budget of the token.
template <class Report>
void TokenCorrectionSearch(const SuccinctTrieReader<>& reader, uint16_t budget,
                           const std::u32string& token, Report&& f, Handle start) {
  CorrectionWalk(reader, budget, token, start, [&](Handle h, const BandRow& row) {
    const uint32_t e = row.Last(token.size());
    if (e <= budget && reader.IsEnding(h.m_id)) f(h.m_rank, static_cast<uint16_t>(e));
    return true;
  });
}

// Reports (leaf rank, distance) once per key that begins with a string within
// the budget of the token, with the smallest such distance, in rank order.
template <class Report>
void PrefixCorrectionSearch(const SuccinctTrieReader<>& reader, uint16_t budget,
                            const std::u32string& token, Report&& f, Handle start) {
  kvist::util::RangesHolder<uint32_t, uint16_t> ranges;
  const uint64_t leafCount = reader.LeafCount();
  CorrectionWalk(reader, budget, token, start, [&](Handle h, const BandRow& row) {
    const uint32_t e = row.Last(token.size());
    if (e > budget) return true;
    // Ranks past the last leaf come only from a damaged file.
    const uint64_t end = std::min(uint64_t{h.m_rank} + reader.SubtreeSize(h.m_id), leafCount);
    if (h.m_rank < end) {
      ranges.Add(h.m_rank, static_cast<uint32_t>(end), static_cast<uint16_t>(e));
    }
    return e != 0;
  });
  for (const auto& r : ranges)
    for (uint32_t k = r.begin; k < r.end; ++k)
      f(k, r.value);
}

}  // namespace ds::trie

namespace ind {

// Calls fn(ids, errors) per matching leaf: the leaf's object ids and the
// corrections of the match, at most 7. With exactDigits a leading run of ASCII
// digits must match exactly and the rest gets at most as many errors as it has
// code points.
template <class Fn>
void CorrectionsSearch(const NamesSearchIndex& index, std::u32string token, bool wholeToken,
                       bool exactDigits, Fn&& fn) {
  const auto* reader = index.GetReader();
  if (reader == nullptr) return;
  size_t budget = NamesSearchIndex::GetErrorsCount(token);
  ds::trie::Handle start;
  if (exactDigits && !token.empty()) {
    size_t d = 0;
    while (d < token.size() && strings::IsNumberAscii(token[d]))
      ++d;
    if (d > 0) {
      const auto* trie = index.GetTrie();
      for (const char b : strings::toUtf8(token.substr(0, d))) {
        const uint64_t next = trie->BinarySearch(start, static_cast<uint8_t>(b));
        if (next == NamesSearchIndex::TrieT::kNotFound) return;
        start = ds::trie::Handle::Unpack(next);
      }
      token.erase(0, d);
      budget = std::min(budget, token.size());
    }
  }
  NamesSearchLeaf leaf;
  auto report = [&](uint32_t rank, uint16_t errors) {
    reader->GetLeaf(rank, leaf);
    if (!idset::Representable(leaf.m_ids)) kvist::ThrowCorrupted("object id", reader->GetName());
    fn(static_cast<const std::vector<uint32_t>&>(leaf.m_ids),
       static_cast<uint8_t>(std::min<uint16_t>(errors, 7)));
  };
  const auto b = static_cast<uint16_t>(budget);
  if (wholeToken) {
    ds::trie::TokenCorrectionSearch(*reader, b, token, report, start);
  } else {
    ds::trie::PrefixCorrectionSearch(*reader, b, token, report, start);
  }
}

}  // namespace ind
