// Decodes region records: an optional centre, then polygons whose points are
// zigzag deltas from a linear prediction on the point coder's grid.
#pragma once

#include <cstdint>
#include <optional>

#include "lumora/offline/storage/geo/point_coder.hpp"
#include "lumora/offline/storage/io/reader_source.hpp"
#include "lumora/offline/storage/io/varint.hpp"
#include "lumora/offline/storage/regions/region.hpp"

namespace kvist::cont::impl {

// Holds the point coder built from the widened box and bit depths, plus whether each record begins
// with a centre.
class RegionsDecoder {
 public:
  RegionsDecoder(const coding::PointCoder::Params& params, bool hasCenter)
      : m_coder(params), m_hasCenter(hasCenter) {}

  // A stored centre is one delta from the encoded box centre, and without the flag no bytes are
  // read.
  std::optional<PointU> ReadCenterOpt(io::BufferSource& src) const {
    if (!m_hasCenter) return std::nullopt;
    return AddDelta(m_coder.Encode(BoxCenter()), vint::ReadVarUint64(src));
  }

  Point GetCenter(io::BufferSource& src) const {
    const auto center = ReadCenterOpt(src);
    // With no stored centre, the box centre is encoded and decoded, so it lands on the coder's
    // grid.
    return m_coder.Decode(center.value_or(m_coder.Encode(BoxCenter())));
  }

  geom::MultiRegion GetRegion(io::BufferSource& src) const {
    // The first point of every polygon is a delta from this base.
    const PointU base = ReadCenterOpt(src).value_or(m_coder.Encode(BoxCenter()));
    return ReadRegionPolygons(src, base, vint::ReadVarUint64(src));
  }

  geom::MultiRegion ReadRegionPolygons(io::BufferSource& src, const PointU& base,
                                       uint64_t count) const {
    // A polygon takes two bytes at least, a point one.
    if (count > src.Remaining() / 2) ThrowCorrupted("polygon count", src.Name());
    geom::MultiRegion regions(count);
    const Point max = m_coder.MaxPoint();
    for (geom::Region& region : regions) {
      region.SetKind(src.ReadByte());
      const uint64_t points = vint::ReadVarUint64(src);
      // Each point takes at least one varint byte.
      if (points > src.Remaining()) ThrowCorrupted("point count", src.Name());
      PointU previous{}, beforePrevious{};
      for (uint64_t k = 0; k < points; ++k) {
        // The first point predicts from the base, the second from the previous point, and later
        // ones from a linear prediction over the last two points.
        const PointU from = k == 0 ? base
                            : k == 1
                                ? previous
                                : coding::PredictPointInPolyline(max, previous, beforePrevious);
        const PointU p = AddDelta(from, vint::ReadVarUint64(src));
        region.AddPoint(m_coder.Decode(p));
        beforePrevious = previous;
        previous = p;
      }
    }
    return regions;
  }

  // Two zigzag numbers interleaved: x on the even bits, y on the odd bits.
  static PointU AddDelta(const PointU& base, uint64_t v) {
    uint32_t x = 0, y = 0;
    for (int j = 0; j < 32; ++j) {
      // Example: v = 0b0110 puts bits 0 and 2 into x = 2 and bits 1 and 3 into y = 1, which
      // zigzag-decode to +1 and -1.
      x |= static_cast<uint32_t>((v >> (2 * j)) & 1) << j;
      y |= static_cast<uint32_t>((v >> (2 * j + 1)) & 1) << j;
    }
    // Unsigned addition wraps, so negative deltas subtract modulo 2^32.
    return {base.x + static_cast<uint32_t>(vint::ZigZagDecode32(x)),
            base.y + static_cast<uint32_t>(vint::ZigZagDecode32(y))};
  }

 private:
  Point BoxCenter() const {
    const Rect& b = m_coder.GetParams().box;
    return {(b.minX + b.maxX) * 0.5, (b.minY + b.maxY) * 0.5};
  }

  coding::PointCoder m_coder;
  bool m_hasCenter;
};

}  // namespace kvist::cont::impl
