#include "offline/engine/forward/addr_intersect.hpp"

#include <algorithm>
#include <span>
#include <tuple>

#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/forward/place_containment.hpp"
#include "offline/engine/language/street_keys.hpp"

namespace search::addr {

namespace {

using idset::ErrorsOf;
using idset::IdOf;
using idset::IdValue;
using idset::MakeIdValue;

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

// Every candidate of a inside the box of a place of b, with the place. Each
// place's matches come out in id order; the runs are merged, which orders
// them as sorting all of them by (id, place) would.
std::vector<WithPlacesSet::CombinedValue> SpatialMatches(const FinalSet& a, const FinalSet& b,
                                                         const SearchContextAddr& context) {
  std::vector<WithPlacesSet::CombinedValue> combined;
  std::vector<size_t> runs{0};
  const auto& points = context.GetPoints();
  const auto& grid = points.GetPredictionIndex();
  const std::span<const IdValue> as(a.ids.values);
  kvist::geom::PointVectorT::CellValues cell;
  for (const IdValue p : b.ids.values) {
    const kvist::Rect box = PlaceBox(*context.GetParent().GetRegion(IdOf(p)));
    if (box.IsEmpty()) continue;
    // Cells come in id order, so the candidates are crossed once.
    size_t at = 0;
    grid.ForEachCell(box, [&](uint32_t first, uint32_t end, bool inside) {
      at = idset::Gallop(as, at, first, idset::IdBelow());
      // A cell on the box's edge has its points read, all in one go.
      if (!inside && at < as.size() && IdOf(as[at]) < end) points.ReadCell(first, end, cell);
      for (; at < as.size() && IdOf(as[at]) < end; ++at) {
        const IdValue v = as[at];
        if (!inside) {
          const kvist::Point c = points.Get(IdOf(v), cell);
          if (!(box.minX <= c.x && c.x <= box.maxX && box.minY <= c.y && c.y <= box.maxY)) {
            continue;
          }
        }
        combined.push_back({MakeIdValue(IdOf(v), ErrorsOf(v) + ErrorsOf(p)), p});
      }
    });
    if (combined.size() > runs.back()) runs.push_back(combined.size());
  }
  auto before = [](const auto& x, const auto& y) {
    return std::tie(x.id, x.place) < std::tie(y.id, y.place);
  };
  while (runs.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t i = 0; i + 1 < runs.size(); i += 2) {
      if (i + 2 < runs.size()) {
        std::inplace_merge(combined.begin() + static_cast<std::ptrdiff_t>(runs[i]),
                           combined.begin() + static_cast<std::ptrdiff_t>(runs[i + 1]),
                           combined.begin() + static_cast<std::ptrdiff_t>(runs[i + 2]), before);
      }
      merged.push_back(runs[std::min(i + 2, runs.size() - 1)]);
    }
    runs = std::move(merged);
  }
  combined.erase(std::unique(combined.begin(), combined.end(),
                             [](const auto& x, const auto& y) { return IdOf(x.id) == IdOf(y.id); }),
                 combined.end());
  return combined;
}

}  // namespace

bool AreHouses(const SetPtr& a, const SetPtr& b) {
  return dynamic_cast<HouseSet*>(a.get()) && dynamic_cast<HouseSet*>(b.get());
}

std::shared_ptr<HouseSet> JoinedHouses(const SetPtr& a, const SetPtr& b,
                                       const SearchContextAddr& context) {
  return std::make_shared<HouseSet>(a->tokenIndex, context,
                                    HNTokens2IndexKey(a->GetToken(), b->GetToken(), false));
}

SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context) {
  auto* fa = dynamic_cast<WithPlacesSet*>(a.get());
  auto* fb = dynamic_cast<WithPlacesSet*>(b.get());
  if (fa == nullptr || fb == nullptr) return nullptr;
  if (AreHouses(a, b)) {
    auto set = JoinedHouses(a, b, context);
    set->Load();
    return set;
  }
  const bool placeA = dynamic_cast<PlaceSet*>(fa) != nullptr;
  const bool placeB = dynamic_cast<PlaceSet*>(fb) != nullptr;
  if (placeA && placeB) {
    idset::VectorWithErrors r;
    if (!fa->ids.empty() && !fb->ids.empty()) {
      idset::ForEachIntersectionEx(fa->ids, fb->ids, r);
      const size_t joined = r.size();
      AppendContainedPlaces(fa->ids, fb->ids, context.GetParent(), r);
      AppendContainedPlaces(fb->ids, fa->ids, context.GetParent(), r);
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
