// The queries the name quality check types: each kind is what it claims to
// be, so the figures measure what the performance page says they measure.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "lumora/text/edit_distance.hpp"
#include "lumora/text/utf.hpp"
#include "tools/name_quality/fts5_places.hpp"
#include "tools/name_quality/quality_queries.hpp"

namespace namequality {
namespace {

// WithoutAccents lower-cases and strips marks but keeps ß and punctuation; "İzmir" becomes plain
// "izmir". PrefixOf leaves short names such as "Bar" and "Floß" whole.
TEST(NameQualityQueries, AccentsCaseAndHalvesAsTyped) {
  for (const auto& [name, bare, half] : std::vector<std::array<std::string, 3>>{
           {"Kempten (Allgäu)", "kempten (allgau)", "Kempten"},
           {"Saint-Florentin", "saint-florentin", "Saint-Fl"},
           {"Floß", "floß", "Floß"},
           {"İzmir", "izmir", "İzmi"},
           {"Ηράκλειο", "ηρακλειο", "Ηράκ"},
           {"Bar", "bar", "Bar"},
       }) {
    EXPECT_EQ(WithoutAccents(name), bare) << name;
    EXPECT_EQ(PrefixOf(name), half) << name;
  }
}

// About 430 seeds are checked for each name. Every typo must be exactly one edit away, keep the
// first code point and stay at least four code points long. Names with no word of four letters or
// more, such as "Bar" and "La Tor", get no typo at all.
TEST(NameQualityQueries, ATypoIsOneEditInsideAWordOfFourLettersOrMore) {
  for (const std::string name :
       {"Rome", "Saint-Florentin", "Kempten (Allgäu)", "Köln", "Aa Bbbbb"}) {
    const std::u32string spelled = strings::toUtf32(name);
    for (uint32_t random = 0; random < 3000; random += 7) {
      const auto typo = WithOneTypo(name, random);
      ASSERT_TRUE(typo) << name;
      const std::u32string typed = strings::toUtf32(*typo);
      EXPECT_EQ(strings::StringEditDistance<>::GetEditDistance(spelled, typed), 1u)
          << name << " " << *typo;
      EXPECT_EQ(typed.front(), spelled.front()) << *typo;
      EXPECT_GE(typed.size(), 4u) << *typo;
    }
  }
  EXPECT_FALSE(WithOneTypo("Bar", 1));
  EXPECT_FALSE(WithOneTypo("La Tor", 1));
}

// The 200 cities alternate between DE and FR by parity, so 100 are French. Forty draws with seed
// 27 must repeat exactly, differ under seed 28, hold no duplicate and be French only.
TEST(NameQualityQueries, TheSameSeedDrawsTheSameDistinctPlaces) {
  demoregion::CitiesPackage package;
  for (int i = 0; i < 200; ++i)
    package.cities.push_back({std::to_string(i), 45, 5, i % 2 ? "FR" : "DE", "", ""});
  const auto drawn = DrawPlaces(package, {"FR"}, 40, 27);
  EXPECT_EQ(drawn, DrawPlaces(package, {"FR"}, 40, 27));
  EXPECT_NE(drawn, DrawPlaces(package, {"FR"}, 40, 28));
  EXPECT_EQ(std::set(drawn.begin(), drawn.end()).size(), 40u);
  for (const auto* place : drawn)
    EXPECT_EQ(place->country, "FR");
}

TEST(NameQualityFts5, PartsArePhrasesTheLastAPrefix) {
  // Each space-separated part becomes a quoted phrase with inner quotes doubled, and the last kept
  // part gets *. A lone "-" part is dropped, so " - " gives an empty expression.
  EXPECT_EQ(Fts5Places::MatchExpression("Kempten (Allgäu)"), "\"Kempten\" \"(Allgäu)\"*");
  EXPECT_EQ(Fts5Places::MatchExpression("say \"hi\" -"), "\"say\" \"\"\"hi\"\"\"*");
  EXPECT_EQ(Fts5Places::MatchExpression(" - "), "");

  std::vector<Fts5Row> rows(3);
  for (const auto& [name, divisions, row] : std::vector<std::tuple<const char*, const char*, int>>{
           {"Saint-Florentin", "Yonne", 0}, {"Florentin", "Tarn", 1}, {"Köln", "Köln", 2}}) {
    rows[row].place.name = name;
    rows[row].divisions = divisions;
  }
  Fts5Places fts5(rows);
  // "saint-flo" must match only Saint-Florentin and not the plain Florentin row, while "koln" must
  // reach Köln without its umlaut.
  const auto found = fts5.Search("saint-flo", 10);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Saint-Florentin");
  EXPECT_EQ(fts5.Search("koln", 10).size(), 1u);
  EXPECT_TRUE(fts5.Search("\"", 10).empty());
}

}  // namespace
}  // namespace namequality
