/*
 * Tests OfflineRegionsStoreImpl, which groups region tiles by dataset and version, serves a
 * SearchOffline front for each dataset version, and reports every change through an
 * OfflineIndexObserverMux. NamedObserver writes each announcement and error into a shared Journal
 * as one line tagged with its name, so a test can check both the content and the order of calls.
 * The fixture registers one such observer, named o, before each test. Further tests cover stale
 * loads, observers that call back into the store or throw, reservations that keep the tiles of
 * their moment, and how the mux fans errors out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lumora/offline/engine/regions/offline_regions_store.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"

namespace lumora::search {
namespace {

using Type = OfflineIndexChangeEvent::Type;
using common::TileVariant;

// Records every announcement, tagged with the observer's name, in call order.
struct Journal {
  std::vector<std::string> lines;
};

struct NamedObserver : OfflineIndexObserver {
  NamedObserver(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
  void onIndexChanged(const OfflineIndexChangeEvent& e) override {
    // The strings are indexed by the enum's integer value; the journal lines expected below depend
    // on that order.
    static const char* kTypes[] = {"Added", "Updated", "Removed"};
    journal.lines.push_back(name + " " + kTypes[static_cast<int>(e.type)] + " " + e.region + " " +
                            e.dataset + "@" + e.version);
  }
  void onError(const OfflineIndexError& e) override {
    journal.lines.push_back(name + " error " + e.region + " " + e.tile + " " + e.message);
  }
  std::string name;
  Journal& journal;
};

// Two versions, 1 and 2, of dataset x, with the same leading value.
const TileVariant kX1{2, "x", "1"};
const TileVariant kX2{2, "x", "2"};

// Gives each variant an empty tile set: these tests watch announcements and fronts, not search
// results.
RegionTiles tilesOf(std::initializer_list<TileVariant> variants) {
  RegionTiles tiles;
  for (const auto& variant : variants)
    tiles[variant] = {};
  return tiles;
}

class RegionsStoreTest : public ::testing::Test {
 protected:
  Journal journal;
  std::shared_ptr<OfflineIndexObserverMux> mux = std::make_shared<OfflineIndexObserverMux>();
  // The store holds the mux, so observers added to the mux later still hear the store's changes.
  OfflineRegionsStoreImpl store{mux, nullptr};

  void SetUp() override { mux->addObserver(std::make_shared<NamedObserver>("o", journal)); }
};

// r2 joining the existing x@1 is announced as Updated, and moving r1 to x@2 announces its removal
// from x@1 before its addition to x@2.
TEST_F(RegionsStoreTest, AnnouncesRemovalsBeforeAdditionsAndUpdates) {
  store.addOrUpdateRegion("r1", tilesOf({kX1}));
  store.addOrUpdateRegion("r2", tilesOf({kX1}));
  store.addOrUpdateRegion("r1", tilesOf({kX2}));
  store.addOrUpdateRegion("r2", tilesOf({kX1}));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{
                               "o Added r1 x@1",
                               "o Updated r2 x@1",
                               "o Removed r1 x@1",
                               "o Added r1 x@2",
                               "o Updated r2 x@1",
                           }));
}

TEST_F(RegionsStoreTest, RemovingUnknownRegionSaysNothing) {
  store.removeRegion("nowhere");
  EXPECT_TRUE(journal.lines.empty());
}

TEST_F(RegionsStoreTest, NewestMatchingFrontServes) {
  // An empty store has no front to serve.
  EXPECT_EQ(store.getSearch(std::nullopt, std::nullopt), nullptr);
  store.addOrUpdateRegion("a", tilesOf({kX1}));
  store.addOrUpdateRegion("b", tilesOf({kX2}));
  auto a = store.getSearch("x", "1");
  auto b = store.getSearch("x", "2");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->version(), "1");
  // When a criterion is left open, the most recently added matching front serves, here b with
  // version 2.
  const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>,
                               std::shared_ptr<SearchOffline>>>
      cases = {{std::nullopt, std::nullopt, b},
               {"x", std::nullopt, b},
               {std::nullopt, "1", a},
               {"y", std::nullopt, nullptr}};
  for (const auto& [dataset, version, expected] : cases) {
    EXPECT_EQ(store.getSearch(dataset, version), expected);
  }
}

// Once a leaves, x@1 has no region, so its front is dropped; a's return creates a new front that
// counts as newer than b's.
TEST_F(RegionsStoreTest, LastRegionLeavingDropsTheFrontAndAReturnCountsAsNewest) {
  store.addOrUpdateRegion("a", tilesOf({kX1}));
  store.addOrUpdateRegion("b", tilesOf({kX2}));
  store.removeRegion("a");
  EXPECT_EQ(store.getSearch("x", "1"), nullptr);
  store.addOrUpdateRegion("a", tilesOf({kX1}));
  EXPECT_EQ(store.getSearch(std::nullopt, std::nullopt)->version(), "1");
  EXPECT_EQ(journal.lines.back(), "o Added a x@1");
}

// Loads of a region are numbered as they start; one that finishes after a
// newer load or removal of the region was applied must not bring it back.
TEST_F(RegionsStoreTest, StaleDeliveriesAreDropped) {
  // Trace: generation 5 adds r at x@2; 4 is older and dropped; removal 7 applies; 6 is older than
  // that removal and dropped; 8 is newest and is announced as Updated because other has already
  // created x@1.
  store.addOrUpdateRegion("r", tilesOf({kX2}), 5);
  store.addOrUpdateRegion("r", tilesOf({kX1}), 4);
  store.removeRegion("r", 7);
  store.addOrUpdateRegion("r", tilesOf({kX1}), 6);
  store.addOrUpdateRegion("other", tilesOf({kX1}), 1);  // generations are per region
  store.addOrUpdateRegion("r", tilesOf({kX1}), 8);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{
                               "o Added r x@2",
                               "o Removed r x@2",
                               "o Added other x@1",
                               "o Updated r x@1",
                           }));
}

// Observers are called after the store's lock is released: they may use the
// store, and an update they cause is announced after theirs.
TEST_F(RegionsStoreTest, ObserversMayCallTheStoreFromANotification) {
  // From inside its notification it looks up the front of the announced version and, for region
  // first, adds region second.
  struct Reentrant : OfflineIndexObserver {
    explicit Reentrant(OfflineRegionsStoreImpl& store) : store(store) {}
    void onIndexChanged(const OfflineIndexChangeEvent& e) override {
      fronts.push_back(store.getSearch(e.dataset, e.version) != nullptr);
      if (e.region == "first") store.addOrUpdateRegion("second", tilesOf({kX2}));
    }
    void onError(const OfflineIndexError&) override {}
    OfflineRegionsStoreImpl& store;
    std::vector<bool> fronts;
  };
  auto observer = std::make_shared<Reentrant>(store);
  mux->addObserver(observer);
  store.addOrUpdateRegion("first", tilesOf({kX1}));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"o Added first x@1", "o Added second x@2"}));
  // Both lookups found a front, so a version's front exists before its observers hear of it.
  EXPECT_EQ(observer->fronts, (std::vector<bool>{true, true}));
}

struct ThrowingObserver : OfflineIndexObserver {
  void onIndexChanged(const OfflineIndexChangeEvent&) override {
    throw std::runtime_error("observer failed");
  }
  void onError(const OfflineIndexError&) override { throw std::runtime_error("observer failed"); }
};

// The throwing observer is added after o, yet o hears every change and error, and both updates
// take effect.
TEST_F(RegionsStoreTest, ThrowingObserverSilencesNoOtherAndStopsNoUpdate) {
  mux->addObserver(std::make_shared<ThrowingObserver>());
  store.addOrUpdateRegion("r1", tilesOf({kX1}));
  store.addOrUpdateRegion("r1", tilesOf({kX2}));
  // r1, t1 and m1 show up as region, tile and message in the journal line.
  mux->onErrors({{"r1", "x", "2", "t1", "m1"}});
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"o Added r1 x@1", "o Removed r1 x@1",
                                                     "o Added r1 x@2", "o error r1 t1 m1"}));
  EXPECT_EQ(store.getSearch("x", "1"), nullptr);
  EXPECT_NE(store.getSearch("x", "2"), nullptr);
}

// A request is reserved on the front that serves when it is asked for, with
// that front's tiles of the moment: an update before it runs, one that moves
// its region to another data version included, leaves it those tiles.
TEST(ReservedSearches, AnswerFromTheTilesOfTheMomentTheyWereAskedFor) {
  using Call =
      SearchOffline::ResultT (SearchOffline::*)(SearchResponse&, const SearchOffline::Reservation&);
  // Region r has a boundary tile and an address tile, and each of the three requests should find
  // 12 Main Street in them.
  fixture::TileFiles files;
  const auto boundary = files.File(fixture::BoundaryTile());
  const VariantTiles region = {{{5, 0, 0}, boundary},
                               {{6, 0, 1}, files.File(fixture::AddressTile())}};
  const struct {
    const char* what;
    Call call;
    SearchResponse request;
  } requests[] = {
      {"forward", &SearchOffline::doSearch, fixture::requestOf("main street 12")},
      {"reverse", &SearchOffline::doReverse, fixture::requestOf("", Point{10.1002, 50.1001})},
      {"addresses", &SearchOffline::getAddresses,
       fixture::requestOf("Main Street", Point{10.1, 50.1}, 300)},
  };
  // Each update changes the store after the reservation but before the reserved request runs.
  const struct {
    const char* what;
    std::function<void(OfflineRegionsStoreImpl&)> update;
  } updates[] = {
      {"moved to a new data version",
       [&](auto& store) {
         store.addOrUpdateRegion("r", {{kX2, region}});
       }},
      {"moved while another region keeps the version",
       [&](auto& store) {
         // other keeps x@1 alive with only the boundary tile, so a search run on the current x@1
         // tiles would lack the address.
         store.addOrUpdateRegion("other", {{kX1, {{{5, 0, 0}, boundary}}}});
         store.addOrUpdateRegion("r", {{kX2, region}});
       }},
      {"delivered again",
       [&](auto& store) {
         store.addOrUpdateRegion("r", {{kX1, region}});
       }},
      {"removed", [&](auto& store) { store.removeRegion("r"); }},
  };
  for (const auto& update : updates) {
    for (const auto& request : requests) {
      SCOPED_TRACE(std::string(update.what) + ", " + request.what);
      OfflineRegionsStoreImpl store(std::make_shared<OfflineIndexObserverMux>(), nullptr);
      store.addOrUpdateRegion("r", {{kX1, region}});
      // Reserves on the front that serves now, x@1, together with its tiles at this moment.
      auto reserved = store.reserveSearch(std::nullopt, std::nullopt);
      ASSERT_TRUE(reserved);
      update.update(store);
      SearchResponse response = request.request;
      // The request runs after the update, on the reserved front with its reservation; Done with
      // 12 Main Street shows that it used r's tiles as they were when reserved.
      EXPECT_EQ(((*reserved->search).*request.call)(response, reserved->request),
                SearchOffline::ResultT::Done);
      const bool found = response.results && !response.results->empty();
      EXPECT_EQ(found ? response.results->front().names.front() : "nothing", "12 Main Street");
    }
  }
}

// first is added twice but held once, so it hears each of the three errors once, and an empty
// error list produces nothing.
TEST(OfflineIndexObserverMux, EachObserverHearsAllErrorsInTurnAndIsHeldOnce) {
  Journal journal;
  OfflineIndexObserverMux mux;
  auto first = std::make_shared<NamedObserver>("first", journal);
  auto second = std::make_shared<NamedObserver>("second", journal);
  mux.addObserver(first);
  mux.addObserver(first);
  mux.addObserver(second);
  std::vector<OfflineIndexError> errors = {
      {"r", "x", "1", "t1", "m1"}, {"r", "x", "1", "t2", "m2"}, {"r", "x", "1", "t3", "m3"}};
  mux.onErrors(errors);
  mux.onErrors({});
  ASSERT_EQ(journal.lines.size(), 6u);
  // The test does not fix which observer goes first; it requires only that one hears all three
  // errors before the other hears any.
  const bool firstGoesFirst = journal.lines[0].starts_with("first");
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(journal.lines[i].starts_with("first"), firstGoesFirst == (i < 3)) << journal.lines[i];
  }
  // After its removal, first hears nothing, so only second records the change.
  mux.removeObserver(first);
  journal.lines.clear();
  mux.onIndexChanged({Type::Added, "r", "x", "1"});
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"second Added r x@1"}));
}

}  // namespace
}  // namespace lumora::search
