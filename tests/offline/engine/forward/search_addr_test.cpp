#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "lumora/offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

using enginetest::kBerlin;
using search::SearchResult;
using search::Type;

class AddressSearch : public ::testing::Test {
 protected:
  AddressSearch()
      : spec(enginetest::AddressTile(enginetest::CityPoints())),
        tiles(enginetest::Tiles::Build(spec, &order), enginetest::Boundaries()),
        search(tiles.Context()) {}

  const SearchResult& Run(const std::string& query, kvist::Rect viewport = Around(10.1, 50.1, 5)) {
    return search({viewport, query, 100});
  }
  static kvist::Rect Around(double x, double y, double d = 5) {
    return {x - d, y - d, x + d, y + d};
  }
  // Index in CityPoints of an address point id.
  size_t Point(uint32_t id) const { return order.at(id); }

  testsupport::AddressTileSpec spec;
  std::vector<size_t> order;
  enginetest::Tiles tiles;
  search::SearchAddr search;
};

TEST_F(AddressSearch, StreetAndHouseNumber) {
  const SearchResult& r = Run("main street 12");
  ASSERT_GE(r.pois.size(), 2u);
  EXPECT_EQ(Point(r.pois[0].id), 0u);  // nearest to the centre
  EXPECT_EQ(r.pois[0].houseNumber, "12");
  EXPECT_EQ(r.pois[0].street, "Main Street");
  EXPECT_EQ(r.pois[0].errors, 0);
  EXPECT_EQ(Point(r.pois[1].id), 1u);  // "12b" begins with the unfinished "12"
  EXPECT_FALSE(r.interrupted);
  EXPECT_EQ(r.center, (kvist::Point{10.1, 50.1}));
  ASSERT_FALSE(r.streets.empty());
  EXPECT_EQ(r.streets[0].name, "Main Street");

  // Two house-number tokens read as one number: 5/1 is filed as 51.
  const SearchResult& split = Run("mainz lane 5/1 ");
  ASSERT_FALSE(split.pois.empty());
  EXPECT_EQ(Point(split.pois[0].id), 5u);
  EXPECT_EQ(split.pois[0].houseNumber, "5/1");
}

TEST_F(AddressSearch, PlacesPostcodesAndTypos) {
  const SearchResult& places = Run("berlin");
  ASSERT_FALSE(places.places.empty());
  EXPECT_EQ(places.places[0].id, kBerlin);
  EXPECT_EQ(places.places[0].name, "Berlin");

  const SearchResult& inPlace = Run("oak road berlin");
  ASSERT_FALSE(inPlace.streets.empty());
  EXPECT_EQ(Point(inPlace.streets[0].id), 3u);
  EXPECT_EQ(inPlace.streets[0].place, kBerlin);

  const SearchResult& postcode = Run("10117 ");  // postcode matches come as streets
  EXPECT_TRUE(postcode.pois.empty());
  ASSERT_EQ(postcode.streets.size(), 5u);  // 10115 is one edit away
  EXPECT_EQ(postcode.streets[2].errors, 0);
  EXPECT_EQ(postcode.streets[3].errors, 1);

  EXPECT_TRUE(Run("mian ").streets.empty());  // two edits, budget one
  const SearchResult& typo = Run("mainn street ");
  ASSERT_FALSE(typo.streets.empty());
  EXPECT_EQ(typo.streets[0].errors, 1);

  // Unmatched text counts as errors: 4 code units of "qqqq"; more than 255 stays at 255.
  const SearchResult& extra = Run("oak road qqqq ");
  ASSERT_FALSE(extra.streets.empty());
  EXPECT_EQ(extra.streets[0].errors, 4);
  const SearchResult& lots = Run("oak road " + std::string(300, 'q') + " ");
  ASSERT_FALSE(lots.streets.empty());
  EXPECT_EQ(lots.streets[0].errors, 255);
  // Only the first ten tokens are looked up; the rest count as unmatched.
  const SearchResult& twelve = Run("oak road a1 b2 c3 d4 e5 f6 g7 h8 i9 j10 ");
  ASSERT_FALSE(twelve.streets.empty());
  EXPECT_EQ(twelve.streets[0].errors, 8 * 2 + 2 + 3);
}

TEST_F(AddressSearch, StreetAddresses) {
  const SearchResult& r =
      search.FindAddresses({kvist::Rect{10.0, 50.0, 10.5, 50.5}, "main street", 0});
  std::set<size_t> points;
  for (const auto& p : r.pois) {
    points.insert(Point(p.id));
    EXPECT_EQ(p.errors, 0);
  }
  EXPECT_EQ(points, (std::set<size_t>{0, 1}));  // not the one in Potsdam
  EXPECT_TRUE(r.streets.empty());
  EXPECT_TRUE(r.places.empty());
  // The forward search of the same text afterwards still finds streets.
  EXPECT_FALSE(Run("main street").streets.empty());
  EXPECT_TRUE(search.FindAddresses({Around(10.1, 50.1, 0.001), "oak road", 0}).pois.empty());
}

TEST_F(AddressSearch, TerminateBetweenCallsHasNoEffect) {
  search.RequestTerminate();
  const SearchResult& r = Run("main street 12");
  EXPECT_FALSE(r.interrupted);
  EXPECT_FALSE(r.pois.empty());
}

TEST_F(AddressSearch, BadQueries) {
  for (const std::string q : {" ,;:-- ", "", "the "}) {
    const SearchResult& r = Run(q);
    EXPECT_TRUE(r.pois.empty() && r.streets.empty() && r.places.empty()) << q;
    EXPECT_FALSE(r.interrupted);
  }
  EXPECT_THROW(Run("main \xC3\x28 street"), std::range_error);
  std::string fifty;
  for (int i = 0; i < 50; ++i)
    fifty += "main ";
  EXPECT_FALSE(Run(fifty).interrupted);
  std::string big(1 << 20, 'm');
  for (size_t i = 0; i < big.size(); i += 100000)
    big[i] = ' ';
  EXPECT_TRUE(Run(big).pois.empty());
  EXPECT_FALSE(Run("12").pois.empty());
  EXPECT_FALSE(Run("0123456789012345678901234567890").interrupted);
}

TEST(AddressSearchCorrupt, IdsBeyondThePointsAreErrors) {
  testsupport::ContainerWriter w;
  testsupport::AddAddressTile(w, enginetest::AddressTile(enginetest::CityPoints()));
  testsupport::AddTrie(w, ".c_poi_street_search", {{"main", testsupport::DeltaSet({3, 4000})}});
  enginetest::Tiles tiles(w.Build(), enginetest::Boundaries());
  search::SearchAddr s(tiles.Context());
  EXPECT_THROW(s({kvist::Rect{0, 0, 20, 60}, "main", 100}), kvist::IOException);
}

// Tile files cut short in place after they were opened (by another process, a
// full disk): every search either answers or throws the tile's error, and no
// read faults, wherever the cut falls.
TEST(AddressSearchCorrupt, FilesTruncatedAfterOpeningNeverFault) {
  for (const double kept : {0.0, 0.2, 0.5, 0.9}) {
    enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
    search::SearchAddr s(tiles.Context());
    for (const std::string& path : {tiles.AddressPath(), tiles.BoundaryPath()}) {
      const auto size = static_cast<double>(std::filesystem::file_size(path));
      std::filesystem::resize_file(path, static_cast<uintmax_t>(size * kept));
    }
    for (const char* query : {"main street 12", "berlin", "m", "oak road 5 potsdam", "10115"}) {
      try {
        s({kvist::Rect{0, 0, 20, 60}, query, 100});
        s.FindAddresses({kvist::Rect{10, 50, 11, 51}, query, 100});
      } catch (const kvist::IOException&) {
      }
    }
  }
}

}  // namespace

namespace {

// The address strategy with a terminate request raised from inside the search.
class StoppingSearch : public search::SearchAddr {
 public:
  enum class At { Tokens, Intersection };
  StoppingSearch(search::SearchContextAddr& c, At at) : SearchAddr(c), m_at(at) {}

  std::vector<search::SetPtr> ProcessToken(uint64_t i) override {
    if (m_at == At::Tokens) RequestTerminate();
    return SearchAddr::ProcessToken(i);
  }
  search::SetPtr IntersectImpl(const search::SetPtr& a, const search::SetPtr& b) const override {
    if (m_at == At::Intersection) const_cast<StoppingSearch*>(this)->RequestTerminate();
    return SearchAddr::IntersectImpl(a, b);
  }

 private:
  At m_at;
};

TEST(AddressSearchStop, StopsAtItsPollingPoints) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
  const search::Search::Parameters params{kvist::Rect{5, 45, 15, 55}, "main street 12", 100};
  for (const auto at : {StoppingSearch::At::Tokens, StoppingSearch::At::Intersection}) {
    StoppingSearch s(tiles.Context(), at);
    const SearchResult& r = s(params);
    // Single-set samples ran before the first intersection, yet nothing is handed out.
    EXPECT_TRUE(r.interrupted);
    EXPECT_TRUE(r.pois.empty() && r.streets.empty() && r.places.empty());
  }
  // A later call clears the flag.
  search::SearchAddr plain(tiles.Context());
  EXPECT_FALSE(plain(params).pois.empty());
}

// Sets of very long tokens (a megabyte each; four queries would hold over
// 100 MB in keys alone) are dropped from the set cache, which stays within its
// bytes, and the search goes on answering.
TEST_F(AddressSearch, LongQueriesKeepTheSetCacheWithinItsBytes) {
  for (char c = 'a'; c < 'a' + 4; ++c) {
    std::string query = "main ";
    query.append(size_t{1} << 20, c);
    EXPECT_TRUE(Run(query).pois.empty());
    EXPECT_LE(search.GetSamplesGenerator().CachedBytes(), search::SetCache::kSetBytes);
  }
  const SearchResult& r = Run("main street 12");
  ASSERT_FALSE(r.pois.empty());
  EXPECT_EQ(r.pois[0].street, "Main Street");
  EXPECT_GT(search.GetSamplesGenerator().CachedBytes(), 0u);
}

}  // namespace
