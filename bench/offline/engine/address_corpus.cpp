/*
 * Builds a synthetic address region from fixed seeds for the offline engine benchmarks: a boundary
 * tile of 25 grid districts with towns inside them, a street list, and an address tile of house
 * points. Street words, street types and the share of points each street gets are all drawn by
 * Zipf rank, so a few streets are common and long while most are rare and short. Each street gets
 * a start point and a postcode from the 20 x 10 area grid its start falls in, and its points run
 * on from that start. StreetWords supplies a larger vocabulary, and TypingScript turns a fixed
 * list of queries, some taken from the region, into keystroke prefixes.
 */
#include "bench/offline/engine/address_corpus.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "tests/offline/engine/support/address_tiles.hpp"

namespace benchdata {

namespace {

const std::vector<std::string> kStreetWords = {
    "main",   "church", "high",   "station",  "park",     "school", "mill",     "garden",  "oak",
    "linden", "market", "new",    "old",      "lake",     "hill",   "river",    "forest",  "meadow",
    "castle", "bridge", "green",  "rose",     "birch",    "elm",    "maple",    "cedar",   "pine",
    "willow", "cherry", "apple",  "spring",   "summer",   "sun",    "star",     "king",    "queen",
    "north",  "south",  "west",   "east",     "victoria", "albert", "george",   "mary",    "valley",
    "field",  "brook",  "farm",   "wood",     "glen",     "harbor", "ridge",    "grove",   "chapel",
    "abbey",  "mainz",  "goethe", "schiller", "kant",     "luther", "bismarck", "berliner"};
const std::vector<std::string> kStreetTypes = {"street", "road",  "avenue", "lane",  "way",
                                               "drive",  "place", "court",  "close", "square"};
const char* kSyllables[] = {"ka", "ro",  "vel", "ni",  "sta", "ber", "lin", "go", "mar", "tos",
                            "ul", "ena", "pol", "dri", "sk",  "wen", "dor", "am", "fe",  "hau"};

// Draws indices 0..n-1 with probability proportional to 1 / (rank + 1).
class Zipf {
 public:
  // Keeps running sums of 1/(k+1) and maps a uniform draw over the total to the first sum not
  // below it: for n = 3 the sums are 1, 1.5 and 1.83, so a draw of 1.2 gives index 1.
  explicit Zipf(size_t n) {
    double sum = 0;
    for (size_t k = 0; k < n; ++k)
      m_cumulative.push_back(sum += 1.0 / static_cast<double>(k + 1));
  }
  size_t operator()(std::mt19937& rng) const {
    const double u = std::uniform_real_distribution<double>(0, m_cumulative.back())(rng);
    return static_cast<size_t>(std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u) -
                               m_cumulative.begin());
  }

 private:
  std::vector<double> m_cumulative;
};

std::string Capitalized(std::string word) {
  // Subtracts 'a' - 'A', so it only works on a word whose first byte is an ASCII lowercase letter;
  // every word passed to it here is one.
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

std::string Syllables(std::mt19937& rng, int count) {
  std::string word;
  for (int n = 0; n < count; ++n)
    word += kSyllables[rng() % std::size(kSyllables)];
  return word;
}

testsupport::Polygon Box(double x0, double y0, double x1, double y1) {
  return {0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// 25 districts in a 5 x 5 grid over the tile, the other places towns in them.
testsupport::BoundaryTileSpec Places(std::mt19937& rng, size_t count) {
  testsupport::BoundaryTileSpec spec;
  spec.meta = enginetest::TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  std::set<std::string> names;
  // A name of at least `syllables` syllables that no place has yet: a count
  // whose names run out after a few draws gives way to a longer one.
  auto fresh = [&](int syllables) {
    // Tries 1 to 7 use the requested syllable count, tries 8 to 15 one more, and so on, so the
    // loop still ends once short names are used up.
    for (int tries = 1;; ++tries) {
      std::string name = Capitalized(Syllables(rng, syllables + tries / 8));
      if (names.insert(name).second) return name;
    }
  };
  constexpr double kStep = 0.2;
  for (uint32_t d = 0; d < 25; ++d) {
    // District d sits at column d % 5 and row d / 5, so the 25 boxes of 0.2 degrees cover 10 to 11
    // east and 50 to 51 north; d = 7 gives the box starting at (10.4, 50.2).
    const double x = 10.0 + kStep * (d % 5), y = 50.0 + kStep * (d / 5);
    spec.places.push_back({fresh(3),
                           testsupport::kNoParent,
                           5,
                           8,
                           {x + kStep / 2, y + kStep / 2},
                           {Box(x, y, x + kStep, y + kStep)}});
  }
  // A town's 0.02-degree box starts at most 0.18 into its district, so it ends inside the
  // district's 0.2-degree box, and the town's parent is the district's index; a count of 25 or
  // less makes only the districts.
  std::uniform_real_distribution<double> offset(0, kStep - 0.02);
  for (size_t k = spec.places.size(); k < count; ++k) {
    const uint32_t district = static_cast<uint32_t>(rng() % 25);
    const auto& box = spec.places[district].polygons[0].points;
    const double x = box[0].x + offset(rng), y = box[0].y + offset(rng);
    spec.places.push_back({fresh(2 + static_cast<int>(rng() % 2)),
                           district,
                           static_cast<uint32_t>(6 + rng() % 6),
                           2,
                           {x + 0.01, y + 0.01},
                           {Box(x, y, x + 0.02, y + 0.02)}});
  }
  return spec;
}

}  // namespace

Region MakeRegion(size_t points) {
  // Streets and places scale with points but never drop below 100: 1,000,000 points give 30,303
  // streets and 5,000 places.
  return MakeRegion(std::max<size_t>(points / 33, 100), points,
                    std::max<size_t>(points / 200, 100));
}

Region MakeRegion(size_t streets, size_t points, size_t places) {
  std::mt19937 rng(7);
  Region region;
  region.boundaries = Places(rng, places);

  // Streets: one or two Zipf words and a Zipf type, each in its own postcode area.
  const Zipf word(kStreetWords.size()), type(kStreetTypes.size());
  std::set<std::string> distinct;
  struct Street {
    std::string name, postcode;
    testsupport::XY start;
  };
  std::vector<Street> all;
  std::uniform_real_distribution<double> coordinate(0.01, 0.97);
  for (size_t s = 0; s < streets; ++s) {
    std::string name = Capitalized(kStreetWords[word(rng)]);
    if (rng() % 3 == 0) name = Capitalized(kStreetWords[word(rng)]) + " " + name;
    name += " " + Capitalized(kStreetTypes[type(rng)]);
    const testsupport::XY start{10.0 + coordinate(rng), 50.0 + coordinate(rng)};
    // 200 postcode areas on a 20 x 10 grid.
    const int area =
        static_cast<int>((start.x - 10.0) * 20) * 10 + static_cast<int>((start.y - 50.0) * 10);
    all.push_back({name, std::to_string(10000 + 37 * area), start});
    if (distinct.insert(name).second) region.streetNames.push_back(name);
  }

  auto& spec = region.addresses;
  spec = enginetest::AddressTile({});
  // About 60 address points a cell, and never fewer cells than 40 x 40.
  const auto side = static_cast<uint32_t>(
      std::max(40.0, std::ceil(std::sqrt(static_cast<double>(points) / 62.5))));
  spec.grid = {side, side, 10.0, 50.0, 1.0 / side, 1.0 / side};
  // Long streets are rarer: the number of points per street follows Zipf too.
  const Zipf street(all.size());
  std::vector<uint32_t> lastNumber(all.size(), 0);
  for (size_t p = 0; p < points; ++p) {
    // The first points go one to each street in order, so when there are at least as many points
    // as streets, every street gets one; the rest follow Zipf over street order.
    const size_t s = p < all.size() ? p : street(rng);
    const uint32_t number = ++lastNumber[s];
    // Point n of a street gets (n + 1) / 2, and even n adds a letter, so the numbers run 1, 1x, 2,
    // 2x, 3 and so on.
    std::string house = std::to_string((number + 1) / 2);
    if (number % 2 == 0) house += static_cast<char>('a' + rng() % 3);  // 12a, 12b ..
    // A long street folds back in parallel lanes, so that it stays in the tile.
    const double along = 0.00005 * (number % 4000);
    const double lane = 0.0004 * (number / 4000 % 50);
    spec.points.push_back({{all[s].start.x + along, all[s].start.y + along / 2 + lane},
                           std::nullopt,
                           all[s].name,
                           house,
                           all[s].postcode});
  }
  return region;
}

std::vector<std::string> StreetWords(size_t count) {
  std::mt19937 rng(11);
  // Adds random words of 1 to 6 syllables until `count` distinct words exist, and returns them
  // sorted; a count at or below the base list's size still returns the whole base list.
  std::set<std::string> words(kStreetWords.begin(), kStreetWords.end());
  while (words.size() < count)
    words.insert(Syllables(rng, 1 + static_cast<int>(rng() % 6)));
  return {words.begin(), words.end()};
}

std::vector<std::string> TypingScript(const Region& region) {
  // Needs at least 31 places and 1235 address points; place 30 is a town and place 3 a district,
  // and value() throws if either has no name.
  const std::string place = region.boundaries.places[30].name.value();
  const std::string district = region.boundaries.places[3].name.value();
  const auto& point = region.addresses.points[1234];
  const std::vector<std::string> typed = {
      "main st 12b",
      "church road 5 " + region.addresses.points[0].postcode,
      "mian street 3",  // typo: swapped letters
      "lindn avenue",   // typo: a letter missing
      place + " station street 4",
      district,
      point.postcode + " " + point.street + " " + point.houseNumber,
      "old maple way 17",
      "goethe strete 9",  // typo: letters swapped around
      "king 2",
      "station road 21a",
      "cherry lane 3",
      "berliner platz 1",
      "willow close 8",
      "high street 1",
  };
  std::vector<std::string> script;
  for (const auto& text : typed) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Each text is lowercased byte by byte and then gives one entry per keystroke, so "king 2"
    // becomes k, ki, kin, king, "king ", king 2.
    for (size_t n = 1; n <= lower.size(); ++n)
      script.push_back(lower.substr(0, n));
  }
  return script;
}

}  // namespace benchdata
