#include "offline/engine/forward/place_containment.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "offline/storage/util/buffer_vector.hpp"

namespace search {

namespace {

struct MappedID {
  uint32_t parent;
  idset::IdValue child;
};

}  // namespace

void AppendContainedPlaces(const idset::VectorWithErrors& children,
                           const idset::VectorWithErrors& ancestors,
                           const AdmBoundariesContext& places, idset::VectorWithErrors& out) {
  using idset::IdOf;
  std::vector<MappedID> records;
  for (const idset::IdValue c : children.values) {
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
  const auto& ys = ancestors.values;
  if (records.empty() || ys.empty()) return;
  size_t i = 0;
  size_t j = 0;
  if (IdOf(ys[0]) <= records[0].parent) {
    j = std::lower_bound(ys.begin(), ys.end(), records[0].parent, idset::IdBelow()) - ys.begin();
  } else {
    i = std::lower_bound(records.begin(), records.end(), IdOf(ys[0]),
                         [](const MappedID& r, uint32_t id) { return r.parent < id; }) -
        records.begin();
  }
  while (i < records.size() && j < ys.size()) {
    const uint32_t yid = IdOf(ys[j]);
    if (yid < records[i].parent) {
      ++j;
    } else if (yid > records[i].parent) {
      ++i;
    } else {
      const idset::IdValue c = records[i++].child;
      idset::impl::Vectored<idset::IdValue>{out}(
          idset::MakeIdValue(IdOf(c), idset::ErrorsOf(c) + idset::ErrorsOf(ys[j]) + 1));
    }
  }
}

}  // namespace search
