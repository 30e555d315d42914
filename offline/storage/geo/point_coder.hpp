// Maps points of a box onto an integer grid of 2^bits steps per axis, and the
// linear prediction of polyline points on that grid.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lumora/offline/storage/geo/point_rect.hpp"
#include "lumora/offline/storage/util/saturate.hpp"

namespace kvist::coding {

class PointCoder {
 public:
  struct Params {
    Rect box;
    uint32_t xBits = 0;
    uint32_t yBits = 0;
  };

  explicit PointCoder(const Params& params)
      : m_params(params),
        m_width(params.box.maxX - params.box.minX),
        m_height(params.box.maxY - params.box.minY),
        m_xScale(uint32_t{1} << (params.xBits % 32)),
        m_yScale(uint32_t{1} << (params.yBits % 32)) {}

  PointU Encode(const Point& p) const {
    return {util::TruncateLow32(m_xScale * ((p.x - m_params.box.minX) / m_width) + 0.5),
            util::TruncateLow32(m_yScale * ((p.y - m_params.box.minY) / m_height) + 0.5)};
  }

  Point Decode(const PointU& q) const {
    return {(q.x / static_cast<double>(m_xScale)) * m_width + m_params.box.minX,
            (q.y / static_cast<double>(m_yScale)) * m_height + m_params.box.minY};
  }

  // The grid size per axis, the upper limit of predictions.
  Point MaxPoint() const { return {static_cast<double>(m_xScale), static_cast<double>(m_yScale)}; }
  const Params& GetParams() const { return m_params; }

 private:
  Params m_params;
  double m_width;
  double m_height;
  uint32_t m_xScale;
  uint32_t m_yScale;
};

// a + (a - b) / 2, kept within [0, max] on each axis.
inline PointU PredictPointInPolyline(const Point& max, const PointU& a, const PointU& b) {
  auto axis = [](double m, uint32_t ai, uint32_t bi) {
    const double p = (static_cast<double>(ai) - static_cast<double>(bi)) * 0.5 + ai;
    return util::TruncateLow32(m < p ? m : std::max(0.0, p));
  };
  return {axis(max.x, a.x, b.x), axis(max.y, a.y, b.y)};
}

}  // namespace kvist::coding
