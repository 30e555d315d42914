/*
 * Checks the language settings parsed from the built-in JSON configuration: which languages it
 * holds, how many street synonym records each has, and a record numbering that runs on from one
 * language into the next. It also checks stop words, ordinals and directions, how SettingsHolder
 * copes with malformed or repeated JSON, and how a SettingsHandle walks a list of language codes.
 * Lang and Record look up one language's settings or one synonym record and fail the test when it
 * is missing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "lumora/offline/engine/language/builtin_config.hpp"
#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

namespace {

using search::Settings;

// at throws for a code the holder lacks, so a missing language fails the test instead of reading
// an empty record.
const Settings& Lang(const std::string& code) {
  return search::GetBuiltinSettings().settings.at(code);
}

// Returns the synonym record for word in one language; callers pass only words they expect the set
// to hold.
const Settings::StreetSynonym& Record(const std::string& code, const std::u32string& word) {
  const auto& set = Lang(code).streetSynonyms;
  const auto it = set.find(std::u32string_view(word));
  EXPECT_NE(it, set.end());
  return *it;
}

TEST(BuiltinSettings, LanguagesAndRecordCounts) {
  const auto& holder = search::GetBuiltinSettings();
  EXPECT_EQ(holder.languages, (std::vector<std::string>{"en", "ru", "de", "fr"}));
  EXPECT_EQ(Lang("en").streetSynonyms.size(), 149u);
  EXPECT_EQ(Lang("ru").streetSynonyms.size(), 27u);
  EXPECT_EQ(Lang("de").streetSynonyms.size(), 19u);
  EXPECT_EQ(Lang("fr").streetSynonyms.size(), 75u);
  EXPECT_EQ(&holder, &search::GetBuiltinSettings());
}

// English ends at 148, Russian starts at 149, German at 176 and French at 195; French holds 75
// records yet reaches 273, so some numbers in its range belong to no record in the set.
TEST(BuiltinSettings, RecordNumbersRunOverTheWholeText) {
  struct Case {
    std::string code;
    std::u32string word;
    std::u32string base;
    int32_t index;
  };
  const Case cases[] = {
      {"en", U"street", U"", 0},
      {"en", U"st", U"street", 1},
      {"en", U"avenue", U"", 2},
      {"en", U"av", U"avenue", 4},
      {"en", U"road", U"", 7},
      {"en", U"xing", U"crossing", 148},
      {"ru", U"улица", U"", 149},
      {"ru", U"дор", U"дорога", 175},
      {"de", U"strasse", U"", 176},
      {"de", U"str", U"strasse", 177},
      {"de", U"krs", U"kreis", 194},
      {"fr", U"autoroute", U"", 195},
      {"fr", U"ch", U"chemin", 211},
      {"fr", U"rpt", U"rond point", 242},
      {"fr", U"residence", U"", 236},
      {"fr", U"res", U"residence", 237},
      {"fr", U"rd pt", U"rond point", 243},
      {"fr", U"ham", U"hameau", 273},
      {"fr", U"proezd", U"", -1},
  };
  for (const Case& c : cases) {
    const auto& set = Lang(c.code).streetSynonyms;
    const auto it = set.find(std::u32string_view(c.word));
    // A negative index marks a word that must not be a record of that language.
    if (c.index < 0) {
      EXPECT_EQ(it, set.end());
      continue;
    }
    ASSERT_NE(it, set.end()) << c.code << " " << c.index;
    EXPECT_EQ(it->base, c.base) << c.index;
    EXPECT_EQ(it->index, c.index);
  }
  // These words are records of their own, with no base to expand to.
  for (const std::u32string w : {U"проезд", U"тупик"})
    EXPECT_TRUE(Record("ru", w).base.empty());
  for (const std::u32string w : {U"pfad", U"markt"})
    EXPECT_TRUE(Record("de", w).base.empty());
  // Only presence is checked here; Record flags any word that is missing.
  for (const std::u32string w : {U"carriera", U"cour", U"lieu", U"pont", U"bois", U"rond-point"})
    (void)Record("fr", w);
}

TEST(BuiltinSettings, StopWordsOrdinalsAndDirections) {
  EXPECT_EQ(Lang("en").maxStopWordLength, 3u);
  EXPECT_EQ(Lang("ru").maxStopWordLength, 2u);
  EXPECT_EQ(Lang("de").maxStopWordLength, 3u);
  // French has no stop words, so its longest stop word length is zero.
  EXPECT_EQ(Lang("fr").maxStopWordLength, 0u);
  EXPECT_TRUE(Lang("fr").stopWords.empty());
  EXPECT_EQ(Lang("en").stopWords.size(), 16u);
  EXPECT_EQ(Lang("de").stopWords.size(), 18u);
  EXPECT_EQ(Lang("en").ordinalSuffixes, (std::vector<std::u32string>{U"th", U"st", U"nd", U"rd"}));
  EXPECT_EQ(Lang("en").ordinalNumerals.at(U"tenth"), U"10th");
  EXPECT_EQ(Lang("en").directionAliases.size(), 12u);
  EXPECT_EQ(Lang("en").directionAliases.at(U"ne"), U"north east");
  EXPECT_EQ(Lang("en").directions.size(), 4u);
  for (const std::string code : {"ru", "de", "fr"}) {
    EXPECT_TRUE(Lang(code).directions.empty());
    EXPECT_TRUE(Lang(code).directionAliases.empty());
    EXPECT_TRUE(Lang(code).ordinalNumerals.empty());
    EXPECT_TRUE(Lang(code).ordinalSuffixes.empty());
  }
  // The German street equivalences are kept as ordered pairs of UTF-8 strings, unlike the
  // u32string synonym sets.
  const auto& equals = Lang("de").streetEquals;
  ASSERT_EQ(equals.size(), 5u);
  EXPECT_EQ(equals[0], (std::pair<std::string, std::string>{"stra\xC3\x9F"
                                                            "e",
                                                            "str"}));
  EXPECT_EQ(equals[4], (std::pair<std::string, std::string>{"platz", "pl"}));
}

TEST(SettingsHolder, OddTexts) {
  // Truncated JSON gives an empty holder rather than an exception.
  const search::SettingsHolder notJson("{\"en\": ");
  EXPECT_TRUE(notJson.languages.empty());
  EXPECT_TRUE(notJson.settings.empty());

  // A repeated member adds to the first; the record counter keeps running.
  const search::SettingsHolder repeated(R"({"xx": {"street_synonyms": {"a": ["b"]}},
      "yy": {"stopwords": ["Über", 7, "zz"], "directions": {}},
      "xx": {"street_synonyms": {"b": [], "c": "not a list"}, "stopwords": "no"}})");
  // The repeated code xx is listed once, at its first position.
  EXPECT_EQ(repeated.languages, (std::vector<std::string>{"xx", "yy"}));
  const auto& xx = repeated.settings.at("xx").streetSynonyms;
  // Three records: a, b and c; the repeated b is not added again, and c becomes a record even
  // though its value is not a list.
  ASSERT_EQ(xx.size(), 3u);
  EXPECT_EQ(xx.find(std::u32string_view(U"b"))->base, U"a");  // the earlier record stays
  // Numbering: a is 0, b is 1, the repeated b still takes 2, so c gets 3.
  EXPECT_EQ(xx.find(std::u32string_view(U"c"))->index, 3);
  const auto& yy = repeated.settings.at("yy");
  // The number 7 is skipped, Über is lowercased and folded to uber, and the string value "no"
  // given later for xx adds nothing.
  EXPECT_EQ(yy.stopWords, (std::set<std::u32string>{U"uber", U"zz"}));
  // The longest stop word, uber, has four code points.
  EXPECT_EQ(yy.maxStopWordLength, 4u);

  // A stop word that is not valid UTF-8 makes the constructor throw std::range_error instead of
  // being skipped.
  EXPECT_THROW(search::SettingsHolder("{\"en\": {\"stopwords\": [\"\xC3\"]}}"), std::range_error);
}

TEST(SettingsHandle, FollowsTheListAndSkipsUnknownCodes) {
  const auto& holder = search::GetBuiltinSettings();
  // The unknown code xx is skipped and the repeated de is yielded twice, in list order.
  const search::SettingsHandle handle(holder, {"de", "xx", "en", "de"});
  std::vector<const Settings*> got(handle.begin(), handle.end());
  EXPECT_EQ(got, (std::vector<const Settings*>{&Lang("de"), &Lang("en"), &Lang("de")}));

  // For "DE" the country settings still give all four built-in languages, in the holder's order.
  const auto all = vobr::util::CompressMetaInfo::GetCountryCodeSettings("DE", holder);
  got.assign(all.begin(), all.end());
  EXPECT_EQ(got,
            (std::vector<const Settings*>{&Lang("en"), &Lang("ru"), &Lang("de"), &Lang("fr")}));
}

TEST(BuiltinConfig, IsOneConstantText) {
  // The same text comes back on each call.
  EXPECT_EQ(search::GetBuiltinConfig(), search::GetBuiltinConfig());
  EXPECT_NE(std::string(search::GetBuiltinConfig()).find("\"zone industrielle\": [\"zi\"]"),
            std::string::npos);
}

}  // namespace
