/*
 * Reads a boundary tile's administrative places from five sections of its container: polygons with
 * their spatial index, names, a packed parent map, four-byte ranks and packed kind bits. The
 * constructor checks that every section has one entry per place, and each accessor checks its id
 * first, throwing on damage. Names and centres go through direct caches guarded by the recursive
 * mutex, and decoded polygons through a shared LRU cache weighed in bytes. Point lookup and parent
 * lists build on the parent map and the ranks, with visited sets ending walks over a cyclic map.
 */
#include "lumora/offline/engine/context/adm_boundaries_context.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "lumora/offline/engine/context/visited_ids.hpp"
#include "lumora/offline/storage/io/exception.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace search {

namespace {

constexpr std::string_view kPolygons = ".c_adm_polygons";
constexpr std::string_view kNames = ".c_adm_polygons_names";
constexpr std::string_view kPlaceMap = ".c_place_place_map";
constexpr std::string_view kRanks = ".c_adm_polygons_ranks";
constexpr std::string_view kTypes = ".c_adm_polygons_types";

using IdList = kvist::util::buffer_vector<uint32_t, 8>;

// The weight a decoded region carries in the shared cache counts capacities rather than sizes,
// since that is the memory the entry keeps alive.
size_t HeldBytes(const kvist::geom::MultiRegion& region) {
  size_t bytes = sizeof(region) + region.capacity() * sizeof(kvist::geom::Region);
  for (const auto& polygon : region)
    bytes += polygon.Points().capacity() * sizeof(kvist::Point);
  return bytes;
}

}  // namespace

AdmBoundariesContext::AdmBoundariesContext(int fd, const std::string& name,
                                           std::shared_ptr<RegionCache> regions)
    : SearchContextFile(fd, name), m_regions(std::move(regions)) {
  m_boundaries =
      std::make_unique<ind::BoundariesHolderT>(m_container, std::string(kPolygons), true);
  m_names = std::make_unique<kvist::cont::StringsContainer>(m_container, std::string(kNames));
  m_namesIndex = std::make_unique<ind::NamesSearchIndex>(m_container, std::string(kPolygons));
  m_placeMap = PackedArray(m_container.GetMemReader(kPlaceMap));
  m_ranks = m_container.GetMemReader(kRanks);
  m_types = PackedArray(m_container.GetMemReader(kTypes));

  // Every section of the family has one entry per place, and parents name places.
  const uint64_t count = m_boundaries->Regions().size();
  // Requiring count below kNoId keeps every place id under the sentinel, so no real place ever
  // reads as none.
  if (count >= kNoId || m_placeMap.size() != count || m_types.size() != count ||
      m_ranks.Size() != 4 * count || m_names->size() != count) {
    kvist::ThrowCorrupted("boundary section counts", m_container.GetName());
  }
  m_count = static_cast<uint32_t>(count);
  // Gives the log2 of a direct cache's slot count: the bit width of count shifted right by
  // logShare, clamped to 4..logMax. With 1,000 places the centres get 2^10 slots and the names,
  // from 125, get 2^7.
  auto slots = [count](int logShare, int logMax) {
    return static_cast<uint8_t>(std::clamp<int>(std::bit_width(count >> logShare), 4, logMax));
  };
  m_centres = kvist::DirectCache<kvist::Point>(slots(0, 16));
  m_placeNames = kvist::DirectCache<std::string>(slots(3, 12));
  // Map entries are the parent id plus one, so values up to m_count are valid. Checking them all
  // here lets GetParentPlace use any entry without a bounds check.
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_placeMap.Get(i) > m_count) kvist::ThrowCorrupted("place map", m_container.GetName());
  }
}

AdmBoundariesContext::~AdmBoundariesContext() = default;

void AdmBoundariesContext::CheckId(uint32_t id) const {
  if (id >= m_count) kvist::ThrowCorrupted("place id", m_container.GetName());
}

uint32_t AdmBoundariesContext::GetParentPlace(uint32_t id) const {
  CheckId(id);
  const uint32_t entry = m_placeMap.Get(id);
  return entry == 0 ? kNoId : entry - 1;
}

uint32_t AdmBoundariesContext::GetPlaceRank(uint32_t id) const {
  CheckId(id);
  uint32_t rank;
  // Four bytes per place are copied in host byte order, and memcpy avoids an unaligned read.
  std::memcpy(&rank, m_ranks.Data() + uint64_t{4} * id, 4);
  return rank;
}

uint8_t AdmBoundariesContext::GetPlaceKind(uint32_t id) const {
  CheckId(id);
  return static_cast<uint8_t>(m_types.Get(id));
}

std::string AdmBoundariesContext::GetPlaceName(uint32_t id) const {
  CheckId(id);
  // The lock guards both the name cache and the strings container that a cache miss reads.
  lumora::common::RecursiveMutexLock lock(m_mutex);
  const auto& names = *m_names;
  return m_placeNames.Get(id, [&](uint32_t place) { return names.GetText(place); });
}

uint32_t AdmBoundariesContext::GetRankedParent(uint32_t id) const {
  VisitedIds visited;
  // A cyclic map would loop forever, so revisiting a place ends the walk with kNoId instead.
  for (uint32_t p = GetParentPlace(id); p != kNoId; p = GetParentPlace(p)) {
    if (!visited.Insert(p)) return kNoId;
    if (GetPlaceRank(p) != 0) return p;
  }
  return kNoId;
}

std::shared_ptr<const kvist::geom::MultiRegion> AdmBoundariesContext::GetRegion(uint32_t id) const {
  CheckId(id);
  // The shared cache is read without this context's lock; only decoding, which reads m_boundaries,
  // takes it.
  if (auto cached = m_regions.Find(id)) return *cached;
  lumora::common::RecursiveMutexLock lock(m_mutex);
  auto region =
      std::make_shared<const kvist::geom::MultiRegion>(m_boundaries->Regions().GetRegion(id));
  m_regions.Put(id, region, HeldBytes(*region));
  return region;
}

uint32_t AdmBoundariesContext::GetRankedPlace(const kvist::Point& p) const {
  // No boundary holds a point without coordinates.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kNoId;
  // The mutex is recursive because GetRegion locks it again from inside the index walk.
  lumora::common::RecursiveMutexLock lock(m_mutex);
  IdList candidates;
  const kvist::Rect rect{p.x, p.y, p.x, p.y};
  m_boundaries->Index().ForEachInRect(rect, [&](uint32_t value) {
    // An index value is the place id shifted left by one. A set low bit marks a place whose
    // polygons must be tested against the point; the others are taken as holding it.
    const uint32_t id = value >> 1;
    const bool weak = (value & 1) != 0;
    if (GetPlaceRank(id) == 0) return;
    if (!weak) {
      candidates.push_back(id);
      return;
    }
    const auto region = GetRegion(id);
    for (const kvist::geom::Region& polygon : *region) {
      if (!polygon.Contains(p)) continue;
      // The first polygon holding the point decides; an excluding ring says no.
      if ((polygon.Kind() & 1) == 0) candidates.push_back(id);
      break;
    }
  });
  if (candidates.empty()) return kNoId;
  if (candidates.size() == 1) return candidates[0];

  // Picks the deepest candidate by gathering every candidate's ancestors, then taking the first
  // candidate that is no one's ancestor. If city 5 and its district 9 both hold the point, 5 is an
  // ancestor, so 9 wins. When every candidate is an ancestor, as in a cycle, the first is kept.
  VisitedIds ancestors;
  for (uint32_t c : candidates) {
    uint32_t a = GetParentPlace(c);
    while (a != kNoId && ancestors.Insert(a))
      a = GetParentPlace(a);
  }
  for (uint32_t c : candidates) {
    if (!ancestors.Contains(c)) return c;
  }
  return candidates[0];
}

SearchContext::Parents AdmBoundariesContext::CollectParents(const SearchContext& via, Type type,
                                                            const SearchResult::Item& item) const {
  Parents parents;
  const uint32_t linked = item.place;
  // pending stays true only while the hit's linked place has not been met on the walk. With no
  // linked place it starts false, so GetPlaceRank is never called with kNoId.
  bool pending = linked != kNoId;
  VisitedIds visited;
  for (uint32_t p = via.GetPlace(type, item.id); p != kNoId && visited.Insert(p);
       p = via.GetPlace(Type::Place, p)) {
    if (p == linked) pending = false;
    parents.emplace_back(GetPlaceKind(p), GetPlaceName(p));
  }
  if (!pending || GetPlaceRank(linked) != 0) return parents;
  // An unranked matched place (a district) takes the entry of its kind, or the
  // place before the first larger kind.
  const uint8_t kind = GetPlaceKind(linked);
  // Kinds are bit sets. A parent sharing a bit with the district's kind is replaced by it;
  // otherwise the district goes before the first parent of larger kind, and if neither happens the
  // list is left unchanged.
  for (auto it = parents.begin(); it != parents.end(); ++it) {
    if ((it->first & kind) != 0) {
      *it = {kind, GetPlaceName(linked)};
      break;
    }
    if (it->first > kind) {
      parents.emplace(it, kind, GetPlaceName(linked));
      break;
    }
  }
  return parents;
}

void AdmBoundariesContext::ForEach(Type, const kvist::Rect&, IdFn&&) const {}

void AdmBoundariesContext::ForEachRange(Type, const kvist::Rect&, RangeFn&&) const {}

kvist::Point AdmBoundariesContext::GetCenter(Type, uint32_t id) const {
  CheckId(id);
  lumora::common::RecursiveMutexLock lock(m_mutex);
  const auto& regions = m_boundaries->Regions();
  return m_centres.Get(id, [&](uint32_t place) { return regions.GetCenter(place); });
}

std::string AdmBoundariesContext::GetName(Type, uint32_t id) const {
  return GetPlaceName(id);
}

uint32_t AdmBoundariesContext::GetPlace(Type, uint32_t id) const {
  return GetRankedParent(id);
}

uint32_t AdmBoundariesContext::GetRank(Type type, uint32_t id) const {
  return type == Type::Place ? GetPlaceRank(id) : 0;
}

std::string AdmBoundariesContext::GetPoiHN(uint32_t, const std::u32string*) const {
  return {};
}

SearchContext::Parents AdmBoundariesContext::GetParents(Type type,
                                                        const SearchResult::Item& item) const {
  return CollectParents(*this, type, item);
}

bool AdmBoundariesContext::GetRetrieveInfo(Type type, uint32_t id, RetrieveInfo& info) const {
  // Out-of-range ids answer false here rather than throwing as CheckId would.
  if (type != Type::Place || id >= m_count) return false;
  info.center = GetCenter(type, id);
  info.flags |= 1;
  return true;
}

}  // namespace search
