#include "offline/engine/forward/addr_intersect.hpp"

#include <algorithm>
#include <tuple>

#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/language/street_keys.hpp"
#include "offline/storage/util/buffer_vector.hpp"

namespace search::addr {

namespace {

using idset::ErrorsOf;
using idset::IdOf;
using idset::IdValue;
using idset::MakeIdValue;

struct MappedID {
  uint32_t parent;
  IdValue child;
};

// Every place of x that lies under a place of y, with one more correction.
void ParentChainMatches(const FinalSet& x, const FinalSet& y, const AdmBoundariesContext& places,
                        idset::VectorWithErrors& out) {
  std::vector<MappedID> records;
  for (const IdValue c : x.ids.values) {
    kvist::util::buffer_vector<uint32_t, 8> seen;
    for (uint32_t p = places.GetParentPlace(IdOf(c)); p != kNoId; p = places.GetParentPlace(p)) {
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) break;
      seen.push_back(p);
      records.push_back({p, c});
    }
  }
  std::sort(records.begin(), records.end(), [](const MappedID& a, const MappedID& b) {
    return std::tie(a.parent, a.child) < std::tie(b.parent, b.child);
  });
  const auto& ys = y.ids.values;
  if (records.empty() || ys.empty()) return;
  size_t i = 0;
  size_t j = 0;
  if (records[0].parent >= IdOf(ys[0])) {
    j = std::lower_bound(ys.begin(), ys.end(), records[0].parent,
                         [](IdValue v, uint32_t id) { return IdOf(v) < id; }) -
        ys.begin();
  } else {
    i = std::lower_bound(records.begin(), records.end(), IdOf(ys[0]),
                         [](const MappedID& r, uint32_t id) { return r.parent < id; }) -
        records.begin();
  }
  while (i < records.size() && j < ys.size()) {
    const uint32_t yid = IdOf(ys[j]);
    if (yid < records[i].parent) {
      ++j;
    } else if (yid == records[i].parent) {
      const IdValue c = records[i].child;
      idset::impl::Vectored<IdValue>{out}(MakeIdValue(IdOf(c), ErrorsOf(c) + ErrorsOf(ys[j]) + 1));
      ++i;
    } else {
      ++i;
    }
  }
}

// The union of the boxes of the polygons after the last excluding ring.
kvist::Rect PlaceBox(const kvist::geom::MultiRegion& region) {
  kvist::Rect box;
  for (auto it = region.rbegin(); it != region.rend(); ++it) {
    if (it->Kind() & 1) break;
    const kvist::Rect& r = it->GetRect();
    if (r.IsEmpty()) continue;
    box.Add({r.minX, r.minY});
    box.Add({r.maxX, r.maxY});
  }
  return box;
}

// Every candidate of a inside the box of a place of b, with the place.
std::vector<WithPlacesSet::CombinedValue> SpatialMatches(const FinalSet& a, const FinalSet& b,
                                                         const SearchContextAddr& context) {
  std::vector<WithPlacesSet::CombinedValue> combined;
  const auto& grid = context.GetPoints().GetPredictionIndex();
  const auto& as = a.ids.values;
  for (const IdValue p : b.ids.values) {
    const kvist::Rect box = PlaceBox(*context.GetParent().GetRegion(IdOf(p)));
    if (box.IsEmpty()) continue;
    grid.ForEachImpl(box, [&](std::pair<uint32_t, uint32_t> range) {
      auto lo = std::lower_bound(as.begin(), as.end(), range.first,
                                 [](IdValue v, uint32_t id) { return IdOf(v) < id; });
      const auto hi = std::lower_bound(lo, as.end(), range.second,
                                       [](IdValue v, uint32_t id) { return IdOf(v) < id; });
      for (; lo != hi; ++lo) {
        const kvist::Point c = context.GetCenter(Type::Poi, IdOf(*lo));
        if (box.minX <= c.x && c.x <= box.maxX && box.minY <= c.y && c.y <= box.maxY) {
          combined.push_back({MakeIdValue(IdOf(*lo), ErrorsOf(*lo) + ErrorsOf(p)), p});
        }
      }
    });
  }
  if (combined.empty()) return combined;
  std::sort(combined.begin(), combined.end(), [](const auto& x, const auto& y) {
    return std::tie(x.id, x.place) < std::tie(y.id, y.place);
  });
  combined.erase(std::unique(combined.begin(), combined.end(),
                             [](const auto& x, const auto& y) { return IdOf(x.id) == IdOf(y.id); }),
                 combined.end());
  return combined;
}

}  // namespace

SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context) {
  auto* fa = dynamic_cast<WithPlacesSet*>(a.get());
  auto* fb = dynamic_cast<WithPlacesSet*>(b.get());
  if (fa == nullptr || fb == nullptr) return nullptr;
  if (dynamic_cast<HouseSet*>(fa) && dynamic_cast<HouseSet*>(fb)) {
    auto set = std::make_shared<HouseSet>(a->tokenIndex, context);
    set->LoadImpl(HNTokens2IndexKey(a->GetToken(), b->GetToken(), false));
    return set;
  }
  const bool placeA = dynamic_cast<PlaceSet*>(fa) != nullptr;
  const bool placeB = dynamic_cast<PlaceSet*>(fb) != nullptr;
  if (placeA && placeB) {
    idset::VectorWithErrors r;
    if (!fa->ids.empty() && !fb->ids.empty()) {
      idset::ForEachIntersectionEx(fa->ids, fb->ids, r);
      const size_t joined = r.size();
      ParentChainMatches(*fa, *fb, context.GetParent(), r);
      ParentChainMatches(*fb, *fa, context.GetParent(), r);
      if (r.size() > joined) {
        r.sorted = false;
        idset::Normalize(r);
      }
    }
    return fa->MakeCopy(r);
  }
  if (placeB) {
    auto combined = SpatialMatches(*fa, *fb, context);
    return fa->MakeCopyEx(combined);
  }
  idset::VectorWithErrors r;
  idset::ForEachIntersectionEx(fa->ids, fb->ids, r);
  return fb->MakeCopy(r);
}

}  // namespace search::addr
