/*
 * Serves searches of one address tile: the constructor opens every section from the tile's
 * container, and place questions go to the parent boundary context. Each entrance is a fixed-width
 * packed value per point, with zigzag x and y deltas interleaved bit by bit, taken from the
 * point's position on the meta grid. A value of all ones sends the lookup to 8-byte (id, value)
 * exception records that follow the packed bits, sorted by id. Point ids are checked against the
 * point count before point data is read.
 */
#include "lumora/offline/engine/context/search_context_addr.hpp"

#include <algorithm>

namespace search {

namespace {

constexpr char kPoi[] = ".c_poi";
// The u32 count at offset 0 and the u8 bit width at offset 4 that come before the packed values.
constexpr uint64_t kDeltasHeader = 5;

// The coder's grid is the tile bounds widened by the margin on every side, with the meta
// information's bit counts per axis.
kvist::coding::PointCoder::Params CoderParams(const vobr::util::CompressMetaInfo& m) {
  return {kvist::Rect{m.minLon - m.margin, m.minLat - m.margin, m.maxLon + m.margin,
                      m.maxLat + m.margin},
          m.xBits, m.yBits};
}

kvist::Rect Bounds(const vobr::util::CompressMetaInfo& m) {
  return {m.minLon, m.minLat, m.maxLon, m.maxLat};
}

// Bits 2k of v form the first half, bits 2k + 1 the second.
uint32_t EvenBits(uint32_t v) {
  uint32_t out = 0;
  // Example: v = 13 (binary 1101) gives 3 from its bits 0 and 2, and 13 >> 1 = 6 gives 2.
  for (int k = 0; k < 16; ++k)
    out |= (v >> (2 * k) & 1) << k;
  return out;
}

// Zigzag decoding: 0, 1, 2, 3 and 4 become 0, -1, 1, -2 and 2.
int32_t UnZigZag(uint32_t z) {
  return static_cast<int32_t>((z >> 1) ^ (0u - (z & 1)));
}

}  // namespace

SearchContextAddr::EntrancesContainer::EntrancesContainer(
    const kvist::io::FilesContainerR& container, const vobr::util::CompressMetaInfo& meta)
    : m_coder(CoderParams(meta)) {
  try {
    kvist::io::CachedFileReader reader(container.GetFileReader(".c_poi_geometry_delta"));
    m_count = reader.ReadLE<uint32_t>(0);
    m_bits = reader.ReadLE<uint8_t>(4);
    // Rounded up to whole bytes and never under 4: 10 values of 5 bits take (50 + 7) / 8 = 7
    // bytes.
    m_packedSize = std::max<uint64_t>(4, (uint64_t{m_count} * m_bits + 7) / 8);
    // A value and its shift fit the 64-bit window only up to 32 bits of width.
    if (m_bits > 32 || reader.Size() < kDeltasHeader + m_packedSize) {
      kvist::ThrowCorrupted("entrance deltas", reader.GetName());
    }
    // Integer division drops a trailing partial record.
    m_exceptions = (reader.Size() - kDeltasHeader - m_packedSize) / 8;
    // The exceptions are found by bisection, so they must be sorted by id.
    uint64_t previous = 0;
    for (uint64_t k = 0; k < m_exceptions; ++k) {
      const uint32_t id = reader.ReadLE<uint32_t>(kDeltasHeader + m_packedSize + 8 * k);
      if (k > 0 && id <= previous) kvist::ThrowCorrupted("entrance exceptions", reader.GetName());
      previous = id;
    }
    m_reader.emplace(std::move(reader));
  } catch (const kvist::IOException&) {
    m_reader.reset();
  }
}

uint32_t SearchContextAddr::EntrancesContainer::Value(uint32_t id) const {
  if (id >= m_count) kvist::ThrowCorrupted("entrance id", m_reader->GetName());
  const uint64_t bit = uint64_t{id} * m_bits;
  // The read is at most 8 bytes and is pulled back so it never passes the packed end; the shift
  // makes up for this. Example: 7 packed bytes, width 5, id 9: bit 45, byte min(5, 0) = 0, shift
  // 45.
  const uint64_t window = std::min<uint64_t>(8, m_packedSize);
  const uint64_t byte = std::min(bit / 8, m_packedSize - window);
  uint64_t word = 0;
  m_reader->Read(kDeltasHeader + byte, &word, window);
  const uint64_t mask = (uint64_t{1} << m_bits) - 1;
  const auto v = static_cast<uint32_t>((word >> (bit - 8 * byte)) & mask);
  if (v != mask) return v;
  // All ones: the value is in the exception records, 0 when it has none.
  uint64_t lo = 0;
  uint64_t hi = m_exceptions;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const uint64_t at = kDeltasHeader + m_packedSize + 8 * mid;
    const uint32_t recordId = m_reader->ReadLE<uint32_t>(at);
    if (recordId == id) return m_reader->ReadLE<uint32_t>(at + 4);
    if (recordId < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

kvist::Point SearchContextAddr::EntrancesContainer::Get(uint32_t id,
                                                        const kvist::Point& position) const {
  // The deltas are added on the encoded grid with unsigned wrap-around, so negative deltas
  // subtract, and the sum is decoded back to a point.
  const uint32_t v = Value(id);
  const int32_t dx = UnZigZag(EvenBits(v));
  const int32_t dy = UnZigZag(EvenBits(v >> 1));
  const kvist::PointU base = m_coder.Encode(position);
  return m_coder.Decode({base.x + static_cast<uint32_t>(dx), base.y + static_cast<uint32_t>(dy)});
}

// Members are built in declaration order: m_streetNames needs m_points' prediction index, and
// m_entrances needs m_meta from the base.
SearchContextAddr::SearchContextAddr(std::shared_ptr<AdmBoundariesContext> parent, int fd,
                                     const std::string& name)
    : SearchContextFile(fd, name),
      m_parent(std::move(parent)),
      m_points(m_container, kPoi),
      m_entrances(m_container, m_meta),
      m_streetNames(m_container, ".c_poi_street_name", m_points.GetPredictionIndex()),
      m_geoIndex(m_container, ".c_poi_geoindex", Bounds(m_meta)),
      m_houseNumberTrie(m_container, ".c_poi_housenums"),
      m_streetTrie(m_container, ".c_poi_street"),
      m_postcodeTrie(m_container, ".c_poi_postcodes"),
      m_houseNumbers(m_container, ".c_poi_housenums") {}

void SearchContextAddr::CheckPoint(uint32_t id) const {
  if (id >= m_points.size()) kvist::ThrowCorrupted("address point id", m_container.GetName());
}

void SearchContextAddr::ForEach(Type type, const kvist::Rect& rect, IdFn&& fn) const {
  if (type == Type::Poi) m_geoIndex.ForEachInRect(rect, fn);
}

void SearchContextAddr::ForEachRange(Type type, const kvist::Rect& rect, RangeFn&& fn) const {
  if (type == Type::Poi) m_points.GetPredictionIndex().ForEachImpl(rect, fn);
}

// Place ids belong to the parent; every other kind is an address point id.
kvist::Point SearchContextAddr::GetCenter(Type type, uint32_t id) const {
  if (type == Type::Place) return m_parent->GetCenter(type, id);
  CheckPoint(id);
  return m_points.Get(id);
}

std::string SearchContextAddr::GetName(Type type, uint32_t id) const {
  switch (type) {
    case Type::Poi:
      return {};
    case Type::Street:
      CheckPoint(id);
      return m_streetNames.Get(id);
    case Type::Place:
      return m_parent->GetPlaceName(id);
  }
  return {};
}

uint32_t SearchContextAddr::GetPlace(Type type, uint32_t id) const {
  // A place's own place is its ranked parent; any other hit takes the ranked place that holds its
  // center.
  if (type == Type::Place) return m_parent->GetRankedParent(id);
  return m_parent->GetRankedPlace(GetCenter(type, id));
}

uint32_t SearchContextAddr::GetRank(Type type, uint32_t id) const {
  return type == Type::Place ? m_parent->GetPlaceRank(id) : 0;
}

std::string SearchContextAddr::GetPoiHN(uint32_t id, const std::u32string*) const {
  CheckPoint(id);
  return m_houseNumbers.Get(id);
}

SearchContext::Parents SearchContextAddr::GetParents(Type type,
                                                     const SearchResult::Item& item) const {
  return m_parent->CollectParents(*this, type, item);
}

bool SearchContextAddr::GetRetrieveInfo(Type type, uint32_t id, RetrieveInfo& info) const {
  // An id out of range returns false instead of throwing; bit 1 is set only when the tile has
  // entrance deltas.
  const uint32_t count = type == Type::Place ? m_parent->PlacesCount() : m_points.size();
  if (id >= count) return false;
  info.center = GetCenter(type, id);
  info.flags |= 1;
  if (type != Type::Place && m_entrances.HasDeltas()) {
    info.entrance = m_entrances.Get(id, info.center);
    info.flags |= 2;
  }
  return true;
}

}  // namespace search
