/*
 * Supplies the boundary tile's search strategy. Each token yields one place set, looked up by name
 * in the boundaries context. Two place sets meet in their shared ids plus the places of one that
 * lie inside places of the other, either way round. The distance estimate is the ranking distance
 * from the viewport centre to a place's centre, cut into 32 bits.
 */
#include "lumora/offline/engine/forward/search_places.hpp"

#include <cmath>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/place_containment.hpp"
#include "lumora/offline/engine/forward/pretender_set.hpp"
#include "lumora/offline/engine/forward/ranking.hpp"
#include "lumora/offline/storage/util/saturate.hpp"

namespace search {

namespace {

class PlaceSet : public FinalSet {
 public:
  using ContextType = AdmBoundariesContext;

  PlaceSet(size_t tokenIndex, const AdmBoundariesContext& context)
      : FinalSet(tokenIndex, context), m_places(context) {
    predicate = PredicateT::Place;
  }

  // The loaded flag makes repeated loads cheap, and Normalize must run before Keep, which throws
  // std::logic_error for unsorted ids. IsToken is false only for the last token while the
  // tokenizer holds a non-empty prefix.
  void Load() override {
    if (loaded) return;
    idset::VectorWithErrors found;
    m_places.Search(GetToken(), IsToken(), addr::LookupInto{found});
    idset::Normalize(found);
    Keep(std::move(found));
  }
  std::shared_ptr<FinalSet> MakeFor(size_t token) const override {
    return std::make_shared<PlaceSet>(token, m_places);
  }
  Type GetResultType() const override { return Type::Place; }
  const AdmBoundariesContext& Ctx() const { return m_places; }

 private:
  const AdmBoundariesContext& m_places;
};

class PlaceDistanceCalculator : public Search::DistanceCalculator {
 public:
  explicit PlaceDistanceCalculator(const AdmBoundariesContext& context) : m_context(context) {}

  void SetBeforeIsect(const SetPtr&) override {}
  void SetAfterIsect(const SetPtr&) override {}
  uint32_t GetFastDistance(Type type, idset::IdValue value) const override {
    // Only places get an estimate, and it depends on the viewport alone, since no set changes this
    // calculator.
    if (type != Type::Place) return kNoId;
    const kvist::Point centre{(m_viewport.minX + m_viewport.maxX) * 0.5,
                              (m_viewport.minY + m_viewport.maxY) * 0.5};
    const double d =
        ranking::Distance(centre, m_context.GetCenter(Type::Place, idset::IdOf(value)));
    return kvist::util::TruncateLow32(d);
  }

 private:
  const AdmBoundariesContext& m_context;
};

}  // namespace

SearchPlaces::SearchPlaces(AdmBoundariesContext& context, const SetCache& sets)
    : Search(context, sets), m_places(context) {
  m_calculator = std::make_unique<PlaceDistanceCalculator>(context);
}

std::vector<SetPtr> SearchPlaces::ProcessToken(uint64_t tokenIndex) {
  return {std::make_shared<PlaceSet>(tokenIndex, m_places)};
}

SetPtr SearchPlaces::IntersectImpl(const SetPtr& a, const SetPtr& b) const {
  const auto* fa = dynamic_cast<const PlaceSet*>(a.get());
  const auto* fb = dynamic_cast<const PlaceSet*>(b.get());
  // Throws std::logic_error when either set is not a boundary place set, for example one from
  // another strategy.
  if (fa == nullptr || fb == nullptr) throw std::logic_error("a boundary tile met a foreign set");
  idset::VectorWithErrors out;
  // When either side is empty, the result is an empty copy of the first set.
  if (!fa->Ids().empty() && !fb->Ids().empty()) {
    idset::ForEachIntersectionEx(fa->Ids(), fb->Ids(), out);
    const size_t same = out.size();
    AppendContainedPlaces(fa->Ids(), fb->Ids(), m_places, out);
    AppendContainedPlaces(fb->Ids(), fa->Ids(), m_places, out);
    // The exact matches come out in id order, so the output is renormalized only when contained
    // places were appended after them.
    if (out.size() > same) {
      out.sorted = false;
      idset::Normalize(out);
    }
  }
  return fa->MakeCopy(out);
}

SetPtr SearchPlaces::AddressByStreet(uint64_t tokenIndex) {
  return std::make_shared<PretenderSet<PlaceSet>>(tokenIndex, m_places, Type::Poi);
}

}  // namespace search
