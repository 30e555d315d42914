// Languages and countries against Debian's iso-codes lists, text equality
// under canonical equivalence against ICU, and the icon names.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "lumora/api/values/country.hpp"
#include "lumora/api/values/dovu.hpp"
#include "lumora/api/values/language.hpp"
#include "lumora/api/values/text_equivalence.hpp"
#include "lumora/platform/host/preferred_languages.hpp"

namespace LumoraSearch {
namespace {

// Reads one list from the iso-codes JSON folder. A missing file only records a failure, and
// parsing with exceptions turned off returns a discarded value instead of throwing.
nlohmann::json isoList(const std::string& name) {
  std::ifstream in("/usr/share/iso-codes/json/iso_" + name + ".json");
  EXPECT_TRUE(in) << "iso-codes is not installed";
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(CodesTest, CountriesAreExactlyTheIsoList) {
  std::set<std::string> iso;
  const auto countries = isoList("3166-1");
  for (const auto& entry : countries["3166-1"])
    iso.insert(entry["alpha_2"].get<std::string>());
  // The count pins the installed list, so a changed iso-codes package fails here before any
  // per-code check runs.
  ASSERT_EQ(iso.size(), 249u);
  for (const auto& code : iso) {
    std::string lower = code;
    for (auto& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Every ISO code is looked up in its upper-case form and must come back lower-cased, e.g. DE
    // gives de.
    const auto country = Country::fromCode(code);
    ASSERT_TRUE(country) << code;
    EXPECT_EQ(country->countryCode(), lower);
  }
  for (const char* text : {"usa", "UK", "XK", "", "u", "U\u0053"}) {
    EXPECT_EQ(Country::fromCode(text).has_value(), std::string(text) == "US") << text;
  }
  EXPECT_EQ(Country::fromCode("Us")->countryCode(), "us");
  EXPECT_EQ(Country::fromCode("de"), Country::fromCode("DE"));
}

TEST(CodesTest, LanguagesAreTheIsoTwoLetterCodesWithBhAndPox) {
  std::set<std::string> iso;
  const auto languages = isoList("639-2");
  for (const auto& entry : languages["639-2"]) {
    // Only entries of the 639-2 list that carry an alpha_2 code count as two-letter languages.
    if (entry.contains("alpha_2")) iso.insert(entry["alpha_2"].get<std::string>());
  }
  const auto& all = Language::iso639_1AllCases();
  ASSERT_EQ(all.size(), 185u);
  EXPECT_EQ(all.front(), "ab");
  EXPECT_EQ(all.back(), "zu");
  // Index 19 pins where bh sits in the ordered list, not only that it is present.
  EXPECT_EQ(all[19], "bh");
  std::set<std::string> ours(all.begin(), all.end());
  // The set and the vector having the same size proves the list holds no duplicates.
  EXPECT_EQ(ours.size(), 185u);
  // Codes we have beyond iso-codes may only be pox and bh, while every iso-codes code must be
  // ours.
  std::set<std::string> extra;
  for (const auto& code : ours) {
    if (!iso.count(code)) extra.insert(code);
  }
  std::set<std::string> missing;
  for (const auto& code : iso) {
    if (!ours.count(code)) missing.insert(code);
  }
  EXPECT_TRUE(missing.empty());
  for (const auto& code : extra)
    EXPECT_TRUE(code == "pox" || code == "bh") << code;
  EXPECT_EQ(Language::fromCode("EN")->languageCode(), "en");
  // fromCode folds case but refuses three-letter codes and region-tagged forms.
  EXPECT_FALSE(Language::fromCode("eng"));
  EXPECT_FALSE(Language::fromCode("en-US"));
  // iso639_1 does not fold case, so the EN that fromCode accepts is refused here.
  EXPECT_FALSE(Language::iso639_1("EN"));
  // A locale yields its language part, so de_DE gives de, and an empty locale gives no language.
  EXPECT_EQ(Language::fromLocale(lumora::host::Locale("de_DE"))->languageCode(), "de");
  EXPECT_FALSE(Language::fromLocale(lumora::host::Locale("")));
}

TEST(CodesTest, DefaultLanguages) {
  struct Case {
    std::vector<std::string> preferred;
    std::vector<std::string> codes;
    std::string language;
  };
  // Only the first preferred entry counts, with its region dropped, and an empty list falls back
  // to en. haw stays the code, but as no known language the default language becomes en.
  const std::vector<Case> cases = {
      {{"en-US", "en-GB", "fr-FR"}, {"en"}, "en"},
      {{"pt-BR", "en-US"}, {"pt"}, "pt"},
      {{}, {"en"}, "en"},
      {{"fr-CA", "en-US"}, {"fr"}, "fr"},
      {{"haw-US", "de-DE"}, {"haw"}, "en"},
  };
  for (const auto& c : cases) {
    lumora::host::PreferredLanguages::set(c.preferred);
    EXPECT_EQ(defaultLanguageCodes(), c.codes);
    EXPECT_EQ(Language::defaultLanguage().languageCode(), c.language);
  }
  // The preferred languages are process-wide, so they are reset for the tests that follow.
  lumora::host::PreferredLanguages::set(std::nullopt);
}

// ICU's own answer: equal NFD forms.
bool icuCanonicallyEqual(const std::string& a, const std::string& b) {
  UErrorCode status = U_ZERO_ERROR;
  const auto* nfd = icu::Normalizer2::getNFDInstance(status);
  return nfd->normalize(icu::UnicodeString::fromUTF8(a), status) ==
         nfd->normalize(icu::UnicodeString::fromUTF8(b), status);
}

TEST(TextEquivalenceTest, AgreesWithIcu) {
  // Precomposed and decomposed spellings, combining marks in both orders, a Hangul syllable
  // against its jamo, a compatibility-only pair, the empty string and two invalid UTF-8 sequences.
  const std::vector<std::string> texts = {
      "Caf\u00e9", "Cafe\u0301",    "Cafe",          "\u1e9b\u0323", "\u017f\u0323\u0307",
      "\u1e69",    "s\u0323\u0307", "s\u0307\u0323", "\uac00",       "\u1100\u1161",
      "\u212b",    "\u00c5",        "A\u030a",       "\ufb01",       "fi",
      "",          "\xff\xfe",      "\xc3",          "M\u00fcnchen", "Mu\u0308nchen"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      SCOPED_TRACE(a + " / " + b);
      // fromUTF8 turns invalid UTF-8 into U+FFFD, so pairs containing it skip the ICU comparison
      // and are checked only for hash agreement.
      const bool valid = icu::UnicodeString::fromUTF8(a).indexOf(char16_t{0xfffd}) < 0 &&
                         icu::UnicodeString::fromUTF8(b).indexOf(char16_t{0xfffd}) < 0;
      if (valid) {
        EXPECT_EQ(textEqual(a, b), icuCanonicallyEqual(a, b));
      }
      if (textEqual(a, b)) {
        EXPECT_EQ(textHash(a), textHash(b));
      }
    }
  }
  // Invalid byte sequences are compared directly, since the ICU answer is skipped for them.
  EXPECT_FALSE(textEqual("\xff", "\xfe\xff"));
}

TEST(DovuTest, NamesAndOrder) {
  // The table holds 204 names, and a name's index is its enum value.
  ASSERT_EQ(kDovuRawValues.size(), 204u);
  EXPECT_EQ(rawValue(Dovu::aerialway), "aerialway");
  EXPECT_EQ(rawValue(Dovu::zoo), "zoo");
  // Raw values keep their case, e.g. fireStationJp is stored as fire-station-JP.
  EXPECT_EQ(rawValue(Dovu::fireStationJp), "fire-station-JP");
  EXPECT_EQ(rawValue(Dovu::buildingAlt1), "building-alt1");
  EXPECT_EQ(static_cast<int>(Dovu::bank), static_cast<int>(Dovu::bankJp) + 1);
  // Each name must map back to its own index, which proves the names are unique and the table
  // follows enum order.
  for (size_t i = 0; i < kDovuRawValues.size(); ++i)
    EXPECT_EQ(dovuFromRawValue(kDovuRawValues[i]), static_cast<Dovu>(i));
  // Lookup is exact, so a lower-case suffix, a changed case and a leading space are all refused.
  for (const char* text : {"bank-jp", "Bank", " bank"})
    EXPECT_FALSE(dovuFromRawValue(text)) << text;
  size_t japanese = 0;
  for (auto name : kDovuRawValues)
    japanese += name.ends_with("-JP");
  EXPECT_EQ(japanese, 13u);
}

}  // namespace
}  // namespace LumoraSearch
