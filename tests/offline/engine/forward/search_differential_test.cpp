// The forward search against a plain exhaustive oracle: over random regions
// written to real tile files and random typing scripts, the search that cuts
// its work at the caller's limit returns the same items, in the same order,
// as pushing every candidate of every sample, ranking them all and cutting last.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lumora/offline/engine/forward/addr_intersect.hpp"
#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/ranking.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"
#include "tests/offline/engine/support/place_cells.hpp"

namespace {

using search::SearchResult;
using search::SetPtr;
using search::Type;
using PreResult = SearchResult::PreResult;

// Gives the oracle the strategy's own distance calculator.
template <class Strategy>
class Exposed : public Strategy {
 public:
  using Strategy::Strategy;
  search::Search::DistanceCalculator& Calculator() { return *this->m_calculator; }
};

// The address strategy's grid distances, recomputed per id from the grid.
class PlainGridDistance {
 public:
  explicit PlainGridDistance(const search::SearchContextAddr& context) : m_context(context) {}

  void SetViewport(const kvist::Rect& v) {
    m_places.clear();
    m_centre = Grid().CellByPointForDistance({(v.minX + v.maxX) * 0.5, (v.minY + v.maxY) * 0.5});
    m_references = {m_centre};
  }
  void SetBeforeIsect(const SetPtr& set) {
    const auto* places = dynamic_cast<const search::addr::PlaceSet*>(set.get());
    if (places == nullptr) return;
    m_places.clear();
    m_references.clear();
    for (const idset::IdValue v : places->Ids().values) {
      const auto cell =
          Grid().CellByPointForDistance(m_context.GetCenter(Type::Place, idset::IdOf(v)));
      m_places[idset::IdOf(v)] = cell;
      m_references.push_back(cell);
    }
  }
  uint32_t Get(Type type, idset::IdValue v) const {
    using search::ApproxDistanceCalculator;
    if (type == Type::Place) {
      const auto it = m_places.find(idset::IdOf(v));
      return it == m_places.end() ? search::kNoId
                                  : ApproxDistanceCalculator::CellDistance(it->second, m_centre);
    }
    uint32_t best = search::kNoId;
    for (const auto& reference : m_references)
      best = std::min(best, ApproxDistanceCalculator::CellDistance(
                                Grid().PredictCell(idset::IdOf(v)), reference));
    return best;
  }

 private:
  const kvist::geom::PredictionIndex& Grid() const {
    return m_context.GetPoints().GetPredictionIndex();
  }

  const search::SearchContextAddr& m_context;
  std::map<uint32_t, kvist::geom::PredictionIndex::Cell> m_places;
  std::vector<kvist::geom::PredictionIndex::Cell> m_references;
  kvist::geom::PredictionIndex::Cell m_centre;
};

// The boundary strategy's calculator keeps no state besides the viewport.
class CalculatorDistance {
 public:
  explicit CalculatorDistance(search::Search::DistanceCalculator& calculator)
      : m_calculator(calculator) {}
  void SetViewport(const kvist::Rect& v) { m_calculator.SetViewport(v); }
  void SetBeforeIsect(const SetPtr& set) { m_calculator.SetBeforeIsect(set); }
  uint32_t Get(Type type, idset::IdValue v) const { return m_calculator.GetFastDistance(type, v); }

 private:
  search::Search::DistanceCalculator& m_calculator;
};

template <class ItemT, class Calc>
std::vector<ItemT> RankAll(std::vector<PreResult> all, uint64_t limit, Type type,
                           const search::SearchContext& context, const kvist::Point& centre,
                           Calc calc) {
  // The best record of each id, then the best `limit` of the kind.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end(),
                        [](const PreResult& a, const PreResult& b) { return a.id == b.id; }),
            all.end());
  std::sort(all.begin(), all.end(), PreResult::Compare);
  if (limit != 0 && all.size() > limit) all.resize(limit);
  std::vector<ItemT> items(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    ItemT& item = items[i];
    item.id = all[i].id;
    item.errors = all[i].errors;
    item.place = all[i].place;
    item.score = static_cast<double>(all[i].rank);
    item.center = context.GetCenter(type, item.id);
    item.distance = search::ranking::Distance(centre, item.center);
    item.name = context.GetName(type, item.id);
    calc(item, all[i], context);
  }
  std::sort(items.begin(), items.end(), search::ranking::ItemBefore);
  return items;
}

// Every sample, every candidate of it pushed, everything ranked, the limit last.
template <class Distance>
SearchResult Oracle(search::Search& engine, search::SearchContextFile& context, Distance& distance,
                    const search::Search::Parameters& params) {
  SearchResult result;
  search::Tokenizer& tokenizer = context.GetTokenizer();
  if (!tokenizer.Set(params.query)) return result;
  uint32_t queryLength = 0;
  for (const auto& token : tokenizer.Tokens())
    queryLength += static_cast<uint32_t>(token.size());
  distance.SetViewport(params.viewport);
  auto& samples = engine.GetSamplesGenerator();
  EXPECT_TRUE(samples.PrepareSamples());
  std::map<Type, std::vector<PreResult>> pushed;
  search::SamplesGenerator::Sample sample;
  search::SamplesGenerator::Rank rank;
  while (samples.GetSample(sample, rank)) {
    uint32_t sampleLength = 0;
    for (const SetPtr& set : sample)
      sampleLength += static_cast<uint32_t>(set->GetToken().size());
    const auto merged = engine.MergeSample(sample);
    if (merged.empty() || std::any_of(merged.begin(), merged.end(),
                                      [](const SetPtr& s) { return !s->NeedToProcess(); })) {
      continue;
    }
    SetPtr running;
    for (const SetPtr& set : merged) {
      distance.SetBeforeIsect(set);
      running = running ? engine.Intersect(running, set) : set;
      engine.FilterImpl(running);
    }
    const auto* final = dynamic_cast<const search::FinalSet*>(running.get());
    if (final == nullptr) continue;
    const auto* withPlaces = dynamic_cast<const search::WithPlacesSet*>(final);
    const Type type = final->GetResultType();
    for (size_t n = 0; n < final->Ids().size(); ++n) {
      const idset::IdValue v = final->Ids().values[n];
      PreResult r;
      r.id = idset::IdOf(v);
      r.rank = rank.first;
      r.distance = distance.Get(type, v);
      r.place = withPlaces && n < withPlaces->Places().size()
                    ? idset::IdOf(withPlaces->Places().values[n])
                    : search::kNoId;
      r.errors = static_cast<uint8_t>(
          std::min<uint32_t>(idset::ErrorsOf(v) + queryLength - sampleLength, 255));
      r.houseNumberToken = static_cast<int8_t>(rank.second);
      pushed[type].push_back(r);
    }
  }
  const kvist::Rect& v = params.viewport;
  result.center = {(v.minX + v.maxX) * 0.5, (v.minY + v.maxY) * 0.5};
  namespace ranking = search::ranking;
  result.pois = RankAll<SearchResult::Poi>(pushed[Type::Poi], params.limit, Type::Poi, context,
                                           result.center, ranking::CalcPoi);
  result.streets = RankAll<SearchResult::Street>(pushed[Type::Street], params.limit, Type::Street,
                                                 context, result.center, ranking::CalcStreet);
  result.places = RankAll<SearchResult::Place>(pushed[Type::Place], params.limit, Type::Place,
                                               context, result.center, ranking::CalcPlace);
  return result;
}

std::string Describe(const SearchResult::Item& i) {
  std::ostringstream out;
  out << i.id << " '" << i.name << "' errors " << int{i.errors} << " score " << i.score << " place "
      << i.place;
  return out.str();
}

template <class ItemT>
void ExpectSameItems(const std::vector<ItemT>& got, const std::vector<ItemT>& want,
                     const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) {
    const bool same = got[k].id == want[k].id && got[k].errors == want[k].errors &&
                      got[k].place == want[k].place && got[k].score == want[k].score &&
                      got[k].name == want[k].name && got[k].distance == want[k].distance;
    ASSERT_TRUE(same) << what << " item " << k << ": " << Describe(got[k]) << " instead of "
                      << Describe(want[k]);
    if constexpr (std::is_same_v<ItemT, SearchResult::Poi>) {
      ASSERT_EQ(got[k].houseNumber, want[k].houseNumber) << what << " item " << k;
      ASSERT_EQ(got[k].street, want[k].street) << what << " item " << k;
    }
  }
}

void ExpectSame(const SearchResult& got, const SearchResult& want, const std::string& what) {
  EXPECT_FALSE(got.interrupted) << what;
  ExpectSameItems(got.pois, want.pois, what + " (address points)");
  ExpectSameItems(got.streets, want.streets, what + " (streets)");
  ExpectSameItems(got.places, want.places, what + " (places)");
}

// A random region: few short words so that prefixes and typos meet many
// names; districts with towns and neighbourhoods nested in them.
struct RandomRegion {
  testsupport::BoundaryTileSpec boundaries;
  testsupport::AddressTileSpec addresses;
};

const std::vector<std::string> kWords = {"main", "mainz", "oak",   "church", "lind", "linden",
                                         "park", "high",  "kings", "king",   "mill", "station"};
const std::vector<std::string> kTypes = {"street", "road", "lane", "avenue", "way"};
const std::vector<std::string> kSyllables = {"ber", "lin", "ka", "ro", "sta", "mar", "pots", "dam"};

RandomRegion MakeRegion(std::mt19937& rng, size_t points) {
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  auto real = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto box = [](double x0, double y0, double x1, double y1) {
    return testsupport::Polygon{0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  };
  RandomRegion region;
  region.boundaries.meta = enginetest::TileMeta();
  region.boundaries.nameWords = enginekeys::EnginePlaceNameWords();
  auto& places = region.boundaries.places;
  for (uint32_t d = 0; d < 4; ++d) {
    const double x = 10.0 + 0.5 * (d % 2), y = 50.0 + 0.5 * (d / 2);
    places.push_back({pick(kSyllables) + pick(kSyllables) + pick(kSyllables),
                      testsupport::kNoParent,
                      static_cast<uint32_t>(rng() % 6),
                      8,
                      {x + 0.25, y + 0.25},
                      {box(x, y, x + 0.5, y + 0.5)}});
  }
  const size_t towns = 10 + rng() % 20;
  for (size_t t = 0; t < towns; ++t) {
    const auto parent = static_cast<uint32_t>(t < 4 ? t : rng() % places.size());
    const auto& outer = places[parent].polygons[0].points;
    const double size = (outer[1].x - outer[0].x) / 3;
    const double x = real(outer[0].x, outer[1].x - size), y = real(outer[0].y, outer[2].y - size);
    places.push_back({pick(kSyllables) + pick(kSyllables),
                      parent,
                      static_cast<uint32_t>(rng() % 12),
                      static_cast<uint8_t>(parent < 4 ? 2 : 1),
                      {x + size / 2, y + size / 2},
                      {box(x, y, x + size, y + size)}});
  }
  std::vector<std::string> streets;
  for (int s = 0; s < 40; ++s)
    streets.push_back((rng() % 3 == 0 ? pick(kWords) + " " : "") + pick(kWords) + " " +
                      pick(kTypes));
  std::vector<testsupport::AddressPoint> all;
  for (size_t p = 0; p < points; ++p) {
    std::string number = std::to_string(1 + rng() % 40);
    if (rng() % 5 == 0) number += static_cast<char>('a' + rng() % 3);
    all.push_back({{real(10.0, 11.0), real(50.0, 51.0)},
                   std::nullopt,
                   rng() % 50 == 0 ? "" : streets[rng() % streets.size()],
                   number,
                   std::to_string(10100 + 7 * (rng() % 12))});
  }
  region.addresses = enginetest::AddressTile(std::move(all));
  // Coarse grids put many candidates in one cell, fine ones few.
  const uint32_t side = 2 + rng() % 20;
  region.addresses.grid = {side, side, 10.0, 50.0, 1.0 / side, 1.0 / side};
  return region;
}

// What someone types: an address, a place, a postcode, in some order, now and
// then with a typo, keystroke by keystroke, from the first letter on.
std::vector<std::string> TypingScript(std::mt19937& rng, const RandomRegion& region) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  std::vector<std::string> script;
  for (int phrase = 0; phrase < 6; ++phrase) {
    const auto& point = region.addresses.points[rng() % region.addresses.points.size()];
    const auto& place = region.boundaries.places[rng() % region.boundaries.places.size()];
    const std::string street = point.street.empty() ? "high road" : point.street;
    std::string text;
    switch (rng() % 7) {
      case 0:
        text = street + " " + point.houseNumber;
        break;
      case 1:
        text = point.houseNumber + " " + street;
        break;
      case 2:
        text = *place.name + " " + street + " " + point.houseNumber;
        break;
      case 3:
        text = point.postcode + " " + street;
        break;
      case 4:
        text = *place.name;
        break;
      case 5:  // two numbers: each may be a house number, and both one read together
        text = street + " " + point.houseNumber + " " + point.postcode;
        break;
      default:
        text = *region.boundaries.places[0].name + " " + *place.name;
        break;
    }
    text = lower(text);
    if (rng() % 3 == 0 && text.size() > 3) {  // a typo: a letter dropped or swapped
      const size_t at = 1 + rng() % (text.size() - 2);
      if (rng() % 2 == 0)
        text.erase(at, 1);
      else
        std::swap(text[at], text[at + 1]);
    }
    for (size_t n = 1; n <= text.size(); ++n)
      script.push_back(text.substr(0, n));
    script.push_back(text + " ");
  }
  return script;
}

kvist::Rect RandomViewport(std::mt19937& rng) {
  const double x = std::uniform_real_distribution<double>(10.0, 11.0)(rng);
  const double y = std::uniform_real_distribution<double>(50.0, 51.0)(rng);
  const double d = std::uniform_real_distribution<double>(0.001, 0.3)(rng);
  return {x - d, y - d, x + d, y + d};
}

// The calculator looks a cell up once for a run of ids; between runs, place
// sets change what every id is measured against.
TEST(SearchDifferential, GridDistanceMatchesPerIdLookup) {
  std::mt19937 rng(3);
  const RandomRegion region = MakeRegion(rng, 2000);
  enginetest::Tiles tiles(region.addresses, region.boundaries);
  search::ApproxDistanceCalculator calculator(tiles.Context());
  PlainGridDistance plain(tiles.Context());
  const auto points = static_cast<uint32_t>(region.addresses.points.size());
  const auto placeCount = static_cast<uint32_t>(region.boundaries.places.size());
  uint32_t id = 0;  // runs go on across rounds, so a run may start in the last run's cell
  for (int round = 0; round < 200; ++round) {
    if (round % 50 == 0) {
      const kvist::Rect viewport = RandomViewport(rng);
      calculator.SetViewport(viewport);
      plain.SetViewport(viewport);
    }
    if (rng() % 3 == 0) {
      idset::VectorWithErrors ids;
      for (uint32_t id = rng() % 3; id < placeCount; id += 1 + rng() % 8)
        ids.values.push_back(idset::MakeIdValue(id, 0));
      const auto places = search::addr::PlaceSet(0, tiles.Context()).MakeCopy(ids);
      calculator.SetBeforeIsect(places);
      plain.SetBeforeIsect(places);
    }
    const Type type = rng() % 4 == 0 ? Type::Place : Type::Poi;
    for (int n = 0; n < 50; ++n, id = (id + rng() % 40) % points) {
      const idset::IdValue v =
          idset::MakeIdValue(type == Type::Place ? id % placeCount : id, rng() % 4);
      ASSERT_EQ(calculator.GetFastDistance(type, v), plain.Get(type, v)) << round << " " << n;
    }
  }
}

// The walk from the cells of one place or many: each cell with ids once,
// with the estimate a lookup of its ids gives, never nearer than the least
// the walk announced before its ring; a walk that runs out of steps says so.
TEST(SearchDifferential, WalkFromPlacesVisitsCellsNearestFirst) {
  std::mt19937 rng(9);
  int finished = 0;
  for (int round = 0; round < 20; ++round) {
    const RandomRegion region = MakeRegion(rng, 1500 + rng() % 2000);
    enginetest::Tiles tiles(region.addresses, region.boundaries);
    search::ApproxDistanceCalculator calculator(tiles.Context());
    calculator.SetViewport(RandomViewport(rng));
    // A walk from a few places may go to the end; from many it runs out of
    // steps first.
    const uint32_t rings = rng() % 3 == 0 ? 1000 : rng() % 4;
    const uint32_t apart = round % 4 == 0 ? 1000 : rings == 1000 ? 8 : 1 + rng() % 6;
    idset::VectorWithErrors placeIds;
    for (uint32_t id = rng() % 3; id < region.boundaries.places.size(); id += apart)
      placeIds.values.push_back(idset::MakeIdValue(id, 0));
    const auto places = search::addr::PlaceSet(0, tiles.Context()).MakeCopy(placeIds);
    calculator.SetBeforeIsect(places);
    std::vector<idset::IdValue> ids;
    for (uint32_t id = 0; id < region.addresses.points.size(); ++id)
      ids.push_back(idset::MakeIdValue(id, 0));
    uint32_t ring = 0;
    uint32_t least = 0;
    std::map<uint32_t, uint32_t> visited;  // first id of a cell: its estimate
    const bool walked = calculator.WalkNearestFirst(
        Type::Poi, ids,
        [&](uint32_t l) {
          least = l;
          return ring++ < rings;
        },
        [&](uint32_t first, uint32_t end, uint32_t estimate) {
          ASSERT_LT(first, end);
          ASSERT_TRUE(visited.emplace(first, estimate).second) << round << " cell " << first;
          ASSERT_EQ(estimate, calculator.GetFastDistance(Type::Poi, idset::MakeIdValue(first, 0)));
          ASSERT_EQ(estimate,
                    calculator.GetFastDistance(Type::Poi, idset::MakeIdValue(end - 1, 0)));
          ASSERT_GE(estimate, least) << round;
        });
    if (HasFatalFailure()) return;
    if (walked && rings == 1000) {
      ++finished;
      // Every cell holding ids, once.
      std::set<uint32_t> cells;
      for (const idset::IdValue v : ids)
        cells.insert(
            tiles.Context().GetPoints().GetPredictionIndex().CellSpan(idset::IdOf(v)).first);
      EXPECT_EQ(visited.size(), cells.size()) << round;
    }
  }
  EXPECT_GT(finished, 0);
}

// Streets and house numbers (sets 0 and 1) met with places (set 2) in each
// way the search meets them: every id both lists hold whose point lies in the
// box of a place, with its fewest errors and, among those, its first place,
// as meeting them in turn gives. Counts in `joined` the times joining in the
// places' cells took them.
void ExpectPointsInBoxes(search::SearchContextAddr& context, const std::vector<SetPtr>& sets,
                         size_t points, const std::string& what, int& joined) {
  using search::addr::HouseSet;
  std::map<uint32_t, std::pair<idset::IdValue, uint32_t>> want;
  const auto& as = dynamic_cast<const search::FinalSet&>(*sets[0]).Ids().values;
  const auto& bs = dynamic_cast<const search::FinalSet&>(*sets[1]).Ids().values;
  const auto& ps = dynamic_cast<const search::FinalSet&>(*sets[2]).Ids().values;
  for (const idset::IdValue x : as) {
    const auto y = std::lower_bound(bs.begin(), bs.end(), idset::IdOf(x), idset::IdBelow());
    if (y == bs.end() || idset::IdOf(*y) != idset::IdOf(x)) continue;
    const kvist::Point point = context.GetPoints().Get(idset::IdOf(x));
    for (const idset::IdValue place : ps) {
      const kvist::Rect box = context.GetParent().GetRegion(idset::IdOf(place))->back().GetRect();
      if (point.x < box.minX || point.x > box.maxX || point.y < box.minY || point.y > box.maxY)
        continue;
      const idset::IdValue value = idset::MakeIdValue(
          idset::IdOf(x), idset::ErrorsOf(x) + idset::ErrorsOf(*y) + idset::ErrorsOf(place));
      const auto candidate = std::make_pair(value, place);
      auto [at, fresh] = want.try_emplace(idset::IdOf(x), candidate);
      if (!fresh) at->second = std::min(at->second, candidate);
    }
  }
  auto expectWanted = [&](const SetPtr& got, const std::string& how) {
    const auto& result = dynamic_cast<const search::WithPlacesSet&>(*got);
    ASSERT_NE(dynamic_cast<const HouseSet*>(&result), nullptr) << how;
    ASSERT_EQ(result.Ids().size(), want.size()) << how;
    ASSERT_EQ(result.Places().size(), want.size()) << how;
    size_t k = 0;
    for (const auto& [id, best] : want) {
      ASSERT_EQ(result.Ids().values[k], best.first) << how << " id " << id;
      ASSERT_EQ(result.Places().values[k], best.second) << how << " id " << id;
      ++k;
    }
  };
  const auto cellsOf = enginetest::BuildPlaceCells(context);
  auto meet = [&](const SetPtr& a, const SetPtr& b) {
    return search::addr::Intersect(a, b, context, cellsOf);
  };
  expectWanted(meet(meet(sets[0], sets[1]), sets[2]), "in turn " + what);
  // Cell by cell, each cell of the grid once.
  const auto byCell = search::addr::RecordsByCell(sets, true, context, cellsOf);
  ASSERT_NE(byCell, nullptr) << what;
  std::map<uint32_t, std::pair<idset::IdValue, uint32_t>> found;
  const auto& grid = context.GetPoints().GetPredictionIndex();
  for (uint32_t id = 0; id < points; id = grid.CellSpan(id).end) {
    (*byCell)(id, grid.CellSpan(id).end, [&](idset::IdValue v, uint32_t place) {
      found[idset::IdOf(v)] = {v, place};
    });
  }
  ASSERT_EQ(found.size(), want.size()) << what;
  for (const auto& [id, best] : want)
    ASSERT_EQ(found[id], std::make_pair(best.first, idset::IdOf(best.second))) << what;
  if (const SetPtr got = search::addr::JoinInPlaces(sets, context, cellsOf)) {
    ++joined;
    expectWanted(got, "in the places' cells " + what);
  }
}

// A street set and a house-number set of random ids of the points, up to
// two errors each, and the place set `places` makes then, in a tokenizer of
// three tokens.
std::vector<SetPtr> RandomSets(std::mt19937& rng, search::SearchContextAddr& context, size_t points,
                               const std::function<idset::VectorWithErrors()>& places) {
  context.GetTokenizer().Set("a b c");
  auto list = [&](uint32_t every) {
    idset::VectorWithErrors values;
    for (uint32_t id = rng() % every; id < points; id += 1 + rng() % every) {
      const uint32_t errors = rng() % 3;
      values.values.push_back(idset::MakeIdValue(id, errors));
    }
    return values;
  };
  idset::VectorWithErrors a = list(2), b = list(3), p = places();
  p.sorted = false;
  idset::Normalize(p);
  return {search::addr::StreetSet(0, context).MakeCopy(a),
          search::addr::HouseSet(1, context).MakeCopy(b),
          search::addr::PlaceSet(2, context).MakeCopy(p)};
}

TEST(SearchDifferential, JoinInPlacesMatchesPointsInBoxes) {
  std::mt19937 rng(7);
  int joined = 0;
  // A region serves five rounds: building its tiles costs more than the rest.
  std::unique_ptr<enginetest::Tiles> tiles;
  size_t points = 0, placeCount = 0;
  for (int round = 0; round < 40; ++round) {
    if (round % 5 == 0) {
      const RandomRegion region = MakeRegion(rng, 500 + rng() % 3000);
      tiles = std::make_unique<enginetest::Tiles>(region.addresses, region.boundaries);
      points = region.addresses.points.size();
      placeCount = region.boundaries.places.size();
    }
    // Towns (small boxes) mostly, now and then a district. Every fourth
    // round, every district and enough typos that the sums reach their cap:
    // a town's point then has as few in its district, which comes first.
    const auto sets = RandomSets(rng, tiles->Context(), points, [&] {
      idset::VectorWithErrors p;
      const bool capped = round % 4 == 3;
      for (uint32_t place = 4 + rng() % 3; place < placeCount; place += 3 + rng() % 9) {
        const uint32_t id = rng() % 6 == 0 ? rng() % 4 : place;
        const uint32_t errors = capped ? 4 + rng() % 4 : rng() % 2;
        p.values.push_back(idset::MakeIdValue(id, errors));
      }
      for (uint32_t district = 0; capped && district < 4; ++district)
        p.values.push_back(idset::MakeIdValue(district, 5 + rng() % 3));
      return p;
    });
    ExpectPointsInBoxes(tiles->Context(), sets, points, "round " + std::to_string(round), joined);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(joined, 10);
}

// Places whose boxes would file more cells than the bound: each point meets
// the boxes themselves, and every way of meeting the sets still gives the
// points in boxes, typos capped or not.
TEST(SearchDifferential, PointsMeetBoxesPastTheCellsBound) {
  std::mt19937 rng(11);
  RandomRegion region = MakeRegion(rng, 30000);
  region.addresses.grid = {100, 100, 10.0, 50.0, 0.01, 0.01};
  auto& places = region.boundaries.places;
  const auto first = static_cast<uint32_t>(places.size());
  // Each box covers at least half the grid's cells.
  for (int k = 0; k < 120; ++k) {
    const double x = 10.0 + 0.3 * (rng() % 1000) / 1000, y = 50.0 + 0.3 * (rng() % 1000) / 1000;
    places.push_back({"wide",
                      testsupport::kNoParent,
                      1,
                      8,
                      {x + 0.35, y + 0.35},
                      {{0, {{x, y}, {x + 0.71, y}, {x + 0.71, y + 0.71}, {x, y + 0.71}}}}});
  }
  enginetest::Tiles tiles(region.addresses, region.boundaries);
  const size_t points = region.addresses.points.size();
  int joined = 0;
  for (int round = 0; round < 6; ++round) {
    // Some towns and districts, and every wide box.
    const auto sets = RandomSets(rng, tiles.Context(), points, [&] {
      const bool capped = round % 2 == 1;
      idset::VectorWithErrors p;
      for (auto place = static_cast<uint32_t>(rng() % 4); place < places.size();
           place += place < first ? 1 + rng() % 6 : 1) {
        p.values.push_back(idset::MakeIdValue(place, capped ? 3 + rng() % 5 : rng() % 3));
      }
      return p;
    });
    const search::addr::PlaceCells cells(dynamic_cast<const search::FinalSet&>(*sets[2]),
                                         tiles.Context());
    ASSERT_FALSE(cells.ByCell());
    ExpectPointsInBoxes(tiles.Context(), sets, points, "round " + std::to_string(round), joined);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(joined, 0);  // joining the whole lists first
}

TEST(SearchDifferential, CutSearchMatchesExhaustiveOracle) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    const RandomRegion region = MakeRegion(rng, 500 + rng() % 3000);
    enginetest::Tiles tiles(region.addresses, region.boundaries);
    Exposed<search::SearchAddr> addresses(tiles.Context());
    search::AdmBoundariesContext& boundaries = tiles.Parent();
    Exposed<search::SearchPlaces> places(boundaries);
    PlainGridDistance gridDistance(tiles.Context());
    CalculatorDistance placeDistance(places.Calculator());
    const std::vector<std::string> script = TypingScript(rng, region);
    for (const std::string& query : script) {
      const search::Search::Parameters params{RandomViewport(rng), query,
                                              std::vector<uint64_t>{1, 3, 10, 100}[rng() % 4]};
      const std::string what = "seed " + std::to_string(seed) + " query '" + query + "' limit " +
                               std::to_string(params.limit);
      const SearchResult got = addresses(params);
      ExpectSame(got, Oracle(addresses, tiles.Context(), gridDistance, params), what);
      const SearchResult gotPlaces = places(params);
      ExpectSame(gotPlaces, Oracle(places, boundaries, placeDistance, params), what + " places");
      if (HasFailure()) return;
    }
  }
}

}  // namespace
