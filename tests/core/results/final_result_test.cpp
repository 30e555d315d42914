/*
 * Tests FinalResult's per-language storage: languages is the index that names, address streets and
 * the values of each context entry follow. getLanguage maps a member key to a language index,
 * appending languages as needed. getName and getAddress read at an index and fall back to the
 * first value when the one at the index is empty. setName and setAddress fill a result that has
 * one language.
 */
#include "lumora/core/results/final_result.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// A key equal to the base names the "def" language: the first call appends it, and the second call
// finds it at 0.
TEST(FinalResultLanguages, DefaultLanguageIsAddedOnce) {
  FinalResult result;
  EXPECT_EQ(result.getLanguage("text", "text"), 0u);
  EXPECT_EQ(result.getLanguage("text", "text"), 0u);
  EXPECT_EQ(result.languages, (std::vector<std::string>{"def"}));
}

// The text after "text_" names the language; one not yet listed is appended, so "de" lands at 2
// and the empty suffix at 3.
TEST(FinalResultLanguages, SuffixNamesTheLanguageAndOnlyLanguagesGrow) {
  FinalResult result;
  result.languages = {"def", "fr"};
  EXPECT_EQ(result.getLanguage("text_de", "text"), 2u);
  EXPECT_EQ(result.getLanguage("text_fr", "text"), 1u);
  EXPECT_EQ(result.getLanguage("text_", "text"), 3u);  // the empty language
  EXPECT_EQ(result.languages, (std::vector<std::string>{"def", "fr", "de", ""}));
  EXPECT_TRUE(result.names.empty());
  EXPECT_TRUE(result.address.streets.empty());
}

// The one byte after the base is skipped as the separator whatever it is. Here it is the first
// byte of a two-byte sequence, so the remainder starts with a stray continuation byte, which is
// replaced by the replacement sequence; "def" is not added because the key is not the bare base.
TEST(FinalResultLanguages, LanguageCutInsideACharacterIsRepaired) {
  FinalResult result;
  EXPECT_EQ(result.getLanguage("text\xC3\xA9x", "text"), 0u);
  EXPECT_EQ(result.getLanguage("text_\xFF", "text"), 1u);
  EXPECT_EQ(result.languages, (std::vector<std::string>{"\xEF\xBF\xBDx", "\xEF\xBF\xBD"}));
}

// The result is the position of "def", 0 when it is absent from a non-empty list, and -1 when the
// list is empty.
TEST(FinalResultLanguages, DefaultLanguageIndex) {
  const struct {
    std::vector<std::string> languages;
    int32_t index;
  } cases[] = {{{"en", "fr", "def"}, 2}, {{"en", "fr"}, 0}, {{}, -1}};
  for (const auto& c : cases) {
    FinalResult result;
    result.languages = c.languages;
    EXPECT_EQ(result.getDefLangIndex(), c.index) << testing::PrintToString(c.languages);
  }
}

// An empty name falls back to names[0]; an index outside the list, negative included, gives "".
TEST(FinalResultNames, MissingTranslationFallsBackToFirstName) {
  FinalResult result;
  result.names = {"Paris", ""};
  EXPECT_EQ(result.getName(0), "Paris");
  EXPECT_EQ(result.getName(1), "Paris");
  EXPECT_EQ(result.getName(5), "");
  EXPECT_EQ(result.getName(-1), "");
}

// setName keeps names the size of languages: the new name goes at 0 and an empty string at every
// other index.
TEST(FinalResultNames, SetNameOnResultWithLanguagesKeepsOneName) {
  FinalResult result;
  result.languages = {"def", "de"};
  result.names = {"a", "b"};
  result.setName("home");
  EXPECT_EQ(result.names, (std::vector<std::string>{"home", ""}));
}

// An empty street at index 1 falls back to the first; outside the list, street is set to "" rather
// than left empty.
TEST(FinalResultAddress, StreetFallsBackToFirstAndIsEmptyOutsideTheList) {
  FinalResult result;
  result.address.streets = {"Main St", ""};
  SearchAddress second;
  second.street = "Main St";
  EXPECT_EQ(result.getAddress(1), second);
  SearchAddress outside;
  outside.street = "";
  EXPECT_EQ(result.getAddress(7), outside);
  EXPECT_EQ(result.getAddress(-1), outside);
}

// A layer matches by its name up to a '.', and each field also has an alias: suburb,
// city_district, city, state_district and state.
TEST(FinalResultAddress, ContextLayersFillTheirFields) {
  const struct {
    std::string layer;
    std::optional<std::string> SearchAddress::*field;
  } cases[] = {
      {"neighborhood.1", &SearchAddress::neighborhood},
      {"suburb", &SearchAddress::neighborhood},
      {"locality.123", &SearchAddress::locality},
      {"city_district", &SearchAddress::locality},
      {"postcode", &SearchAddress::postcode},
      {"place.9", &SearchAddress::place},
      {"city", &SearchAddress::place},
      {"district", &SearchAddress::district},
      {"state_district", &SearchAddress::district},
      {"region.5", &SearchAddress::region},
      {"state", &SearchAddress::region},
      {"country", &SearchAddress::country},
  };
  for (const auto& c : cases) {
    FinalResult result;
    result.address.context = {Entry{c.layer, {"value"}}};
    SearchAddress expected;
    // The member pointer sets only the field under test, so every other field must stay unset.
    expected.*c.field = "value";
    EXPECT_EQ(result.getAddress(0), expected) << c.layer;
  }
}

TEST(FinalResultAddress, OtherLayersAndHouseNumberEntriesAreIgnored) {
  FinalResult result;
  result.address.houseNumber = "5";
  result.address.context = {Entry{"postcode", {"10115"}},   Entry{"place", {"Berlin"}},
                            Entry{"country", {"Germany"}},  Entry{"address", {"7 Elm"}},
                            Entry{"house_number", {"9"}},   Entry{"cityx", {"no"}},
                            Entry{"place", {"Potsdam", ""}}};
  SearchAddress expected;
  expected.houseNumber = "5";
  expected.postcode = "10115";
  expected.place = "Potsdam";  // a later entry of one kind wins
  expected.country = "Germany";
  EXPECT_EQ(result.getAddress(0), expected);
  // At index 1, the one-value entries are out of range and give "". The two-value place entry has
  // an empty value there and falls back to its first, so place stays Potsdam.
  expected.postcode = "";
  expected.country = "";
  EXPECT_EQ(result.getAddress(1), expected);  // the one-name entries have no index 1
}

// setAddress creates context entries only for the fields that are set, place before country here,
// and reading back at the default language index returns the same address.
TEST(FinalResultAddress, SetNameThenSetAddressBuildsOneLanguageResult) {
  FinalResult result;
  result.setName("Home");
  SearchAddress address;
  address.houseNumber = "3";
  address.street = "Elm St";
  address.place = "Springfield";
  address.country = "Freedonia";
  result.setAddress(address);
  EXPECT_EQ(result.names, (std::vector<std::string>{"Home"}));
  EXPECT_EQ(result.languages, (std::vector<std::string>{"def"}));
  EXPECT_EQ(result.address.houseNumber, "3");
  EXPECT_EQ(result.address.streets, (std::vector<std::string>{"Elm St"}));
  EXPECT_EQ(result.address.context,
            (std::vector<Entry>{{"place", {"Springfield"}}, {"country", {"Freedonia"}}}));
  EXPECT_EQ(result.getAddress(result.getDefLangIndex()), address);
}

}  // namespace
}  // namespace lumora::search
