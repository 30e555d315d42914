/*
 * Tests place search over a boundary tile built from the shared engine fixtures. The fixture
 * writes the tile to a temporary file, opens a boundary context on that file and runs one search
 * object over the context. The checks cover the sets each token yields, how places rank when one
 * query names a place together with its parent or grandparent, and the great-circle distance
 * helper used in ranking.
 */
#include <gtest/gtest.h>

#include "lumora/offline/engine/forward/ranking.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using enginetest::kBerlin;
using enginetest::kBrandenburg;
using enginetest::kMitte;
using search::SearchResult;

class PlacesSearch : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so the file exists before the context opens its
  // descriptor, and the context exists before the search takes it.
  PlacesSearch()
      : file(testsupport::BoundaryTileBytes(enginetest::Boundaries()), "DE.boundaries"),
        context(file.Fd(), file.Path()),
        search(context) {}

  const SearchResult& Run(const std::string& query) {
    // Every query uses the same rectangle and a limit of 100, so results differ only by the query
    // text.
    return search({kvist::Rect{5, 45, 15, 55}, query, 100});
  }

  testsupport::TempFile file;
  search::AdmBoundariesContext context;
  search::SearchPlaces search;
};

TEST_F(PlacesSearch, OneSetPerTokenAndContainment) {
  // Three tokens, one of which names no place, each yield exactly one set.
  context.GetTokenizer().Set("berlin mitte x");
  for (uint64_t i = 0; i < 3; ++i)
    EXPECT_EQ(search.ProcessToken(i).size(), 1u);

  const SearchResult& one = Run("berlin");
  ASSERT_EQ(one.places.size(), 1u);
  EXPECT_EQ(one.places[0].id, kBerlin);
  EXPECT_EQ(one.places[0].name, "Berlin");
  EXPECT_TRUE(one.pois.empty() && one.streets.empty());

  // Both word orders put Berlin first, so matching a place to its parent does not depend on which
  // token comes first.
  for (const std::string q : {"berlin brandenburg ", "brandenburg berlin "}) {
    const SearchResult& both = Run(q);
    ASSERT_FALSE(both.places.empty()) << q;
    EXPECT_EQ(both.places[0].id, kBerlin) << q;
    EXPECT_EQ(both.places[0].errors, 1) << q;  // one more for the containment
  }
  const SearchResult& deep = Run("mitte brandenburg ");  // the grandparent
  ASSERT_FALSE(deep.places.empty());
  EXPECT_EQ(deep.places[0].id, kMitte);
  EXPECT_EQ(deep.places[0].errors, 1);
  // Unrelated places meet in nothing, and a token that matched is never skipped.
  EXPECT_TRUE(Run("potsdam berlin ").places.empty());
  EXPECT_EQ(Run("brandenburg").places[0].id, kBrandenburg);
}

TEST_F(PlacesSearch, NoAddressPointsAndGreatCircleDistances) {
  // Place search finds no address points, even when the query matches a place.
  EXPECT_TRUE(search.FindAddresses({kvist::Rect{5, 45, 15, 55}, "berlin", 0}).pois.empty());
  // One degree of great-circle arc from the origin truncates to 111226, which agrees with the
  // metres-per-degree constant used in the front's tests.
  EXPECT_EQ(kvist::util::TruncateLow32(search::ranking::Distance({0, 0}, {0, 1})), 111226u);
}

}  // namespace
