/*
 * Answers grid questions for a point family: which cell an id falls in, where that cell's corner
 * lies, which cell a coordinate falls in, and how far a cell lies from the grid. Load reads a
 * 40-byte header (columns, rows, origin, cell size) and then columns*rows+1 first ids, and it must
 * run before any other method. An id's cell is found by binary search over those first ids. A cell
 * number c maps to column c / rows and row c % rows.
 */
#include "lumora/offline/storage/points/prediction_index.hpp"

#include <algorithm>
#include <cmath>

#include "lumora/offline/storage/util/saturate.hpp"

namespace kvist::geom {

void PredictionIndex::Load(const io::SubReader<io::FileReader>& section) {
  section.Read(0, &m_columns, 4);
  section.Read(4, &m_rows, 4);
  section.Read(8, &m_originX, 8);
  section.Read(16, &m_originY, 8);
  section.Read(24, &m_cellWidth, 8);
  section.Read(32, &m_cellHeight, 8);
  // The extra entry closes the last cell, so cell c holds the ids [m_firstIds[c],
  // m_firstIds[c+1]).
  const uint64_t count = uint64_t{m_columns} * m_rows + 1;
  // Zero columns or rows would make the divisions by m_rows and m_columns fail, so they are
  // rejected with a short section.
  if (m_columns == 0 || m_rows == 0 || count > (section.Size() - 40) / 4) {
    ThrowCorrupted("prediction grid", section.GetName());
  }
  m_firstIds.resize(count);
  section.Read(40, m_firstIds.data(), count * 4);
  // HoldsIds relies on this flag, because the binary search in CellIndex gives meaningful cells
  // only when the ids ascend.
  m_ascending = std::is_sorted(m_firstIds.begin(), m_firstIds.end());
}

std::pair<uint32_t, uint32_t> PredictionIndex::RingsFrom(const Cell& centre) const {
  // Per axis: how far the centre lies outside the grid, and from its far edge.
  auto axis = [](uint32_t c, uint32_t count) {
    const uint32_t last = count - 1;
    // Example: with 5 columns (last 4), c 7 gives near 3 and far 7, and c 1 gives near 0 and far
    // max(1, 3) = 3.
    return std::make_pair(c > last ? c - last : 0, c > last ? c : std::max(c, last - c));
  };
  const auto [nearX, farX] = axis(centre.first, m_columns);
  const auto [nearY, farY] = axis(centre.second, m_rows);
  return {std::max(nearX, nearY), std::max(farX, farY)};
}

uint32_t PredictionIndex::CellIndex(uint32_t id) const {
  // The first entry above the id ends the search, and the entry before it is the id's cell. With
  // first ids {0,3,3,8}, id 3 lands in cell 2, skipping the empty cell 1.
  const auto it = std::upper_bound(m_firstIds.begin(), m_firstIds.end(), id);
  // An id below the first cell's first id can only come from a damaged grid.
  return it == m_firstIds.begin() ? 0 : static_cast<uint32_t>(it - m_firstIds.begin() - 1);
}

PredictionIndex::Cell PredictionIndex::PredictCell(uint32_t id) const {
  const uint32_t c = CellIndex(id);
  return {c / m_rows, c % m_rows};
}

PredictionIndex::Span PredictionIndex::CellSpan(uint32_t id) const {
  const uint32_t c = CellIndex(id);
  Span span{{c / m_rows, c % m_rows}, id, id + 1};
  // An id past the closing entry, or outside its found range, keeps the one-id span.
  if (c + 1 < m_firstIds.size() && m_firstIds[c] <= id && id < m_firstIds[c + 1]) {
    span.first = m_firstIds[c];
    span.end = m_firstIds[c + 1];
  }
  return span;
}

Point PredictionIndex::GetMinPoint(uint32_t id) const {
  const auto [column, row] = PredictCell(id);
  return {static_cast<double>(column) * m_cellWidth + m_originX,
          static_cast<double>(row) * m_cellHeight + m_originY};
}

PredictionIndex::Cell PredictionIndex::CellByPointForDistance(const Point& p) const {
  return {util::TruncateLow32(std::fabs(p.x - m_originX) / m_cellWidth),
          util::TruncateLow32(std::fabs(p.y - m_originY) / m_cellHeight)};
}

PredictionIndex::Cell PredictionIndex::CellByPointSafe(const Point& p) const {
  auto clamp = [](double v, uint32_t count) {
    // Saturating first keeps huge or negative quotients within int32, so far-away points land on
    // the edge cells.
    const int32_t i = util::TruncateSaturated<int32_t>(v);
    return static_cast<uint32_t>(std::clamp<int64_t>(i, 0, int64_t{count} - 1));
  };
  return {clamp((p.x - m_originX) / m_cellWidth, m_columns),
          clamp((p.y - m_originY) / m_cellHeight, m_rows)};
}

PredictionIndex::Cell PredictionIndex::GetBucket(uint32_t id) const {
  const uint32_t c = CellIndex(id);
  // The pair holds the flat cell index rather than a column and row.
  return {c, m_firstIds[c]};
}

}  // namespace kvist::geom
