/*
 * Checks the patch steps that ResponseFinalizer applies to one parsed FinalResult, and the chain
 * of them that ResponseFinalizer::apply runs for each ApiType. Each row builds a result with make,
 * wraps it in a finalizer, calls one patch, then calls finish on the moved finalizer. finish
 * returns an optional result that is empty when the result is dropped. The family tests tell the
 * chains apart by fields that only certain patches change.
 */
#include "lumora/core/results/response_finalizer.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// Only types, names and languages are set. Languages default to the single entry "def", so one
// name lines up with one language and finish keeps the result unless a row breaks that on purpose.
FinalResult make(std::vector<ResultType> types, std::vector<std::string> names,
                 std::vector<std::string> languages = {"def"}) {
  FinalResult result;
  result.types = std::move(types);
  result.names = std::move(names);
  result.languages = std::move(languages);
  return result;
}

// finish keeps a result only when there is a name and its per-language lists agree in length,
// context entries included. patchEmptyLanguage runs first, so one name with no languages gains a
// language and is kept, while no names at all is still dropped.
TEST(FinishCheck, PerLanguageListsMustAgree) {
  const struct {
    const char* label;
    FinalResult result;
    bool kept;
  } cases[] = {
      {"one name, no languages", make({}, {"a"}, {}), true},
      {"no name, no languages", make({}, {}, {}), false},
      {"two languages, one name", make({}, {"a"}, {"def", "de"}), false},
      {"context entry with two names",
       [] {
         auto r = make({}, {"a"});
         // Two names in the entry against one language, so the counts differ and the result is
         // dropped.
         r.address.context = {Entry{"place", {"x", "y"}}};
         return r;
       }(),
       false},
      {"no context entries", make({ResultType::Place}, {"a"}), true},
  };
  for (const auto& c : cases) {
    ResponseFinalizer finalizer(c.result);
    finalizer.patchEmptyLanguage();
    const auto finished = std::move(finalizer).finish();
    EXPECT_EQ(finished.has_value(), c.kept) << c.label;
    if (finished) {
      // A kept result has a language even when it started with none.
      EXPECT_FALSE(finished->languages.empty()) << c.label;
    }
  }
}

// The first type chooses the rule. A Poi loses a leading "name, " only when the name has no digit
// and text follows the comma and space. Category and Query get an empty full address. An Address
// gets "name, " in front only when prependName is set. Place and untyped results keep theirs in
// these rows.
TEST(PatchFullAddress, ByFirstType) {
  const struct {
    const char* label;
    std::vector<ResultType> types;
    std::string name;
    std::string fullAddress;
    bool prependName;
    std::string expected;
  } cases[] = {
      {"poi repeats its name",
       {ResultType::Poi},
       "Cafe Blue",
       "Cafe Blue, 1 Main St",
       false,
       "1 Main St"},
      {"poi, first type only",
       {ResultType::Poi, ResultType::Category},
       "Cafe Blue",
       "Cafe Blue, 1 Main St",
       false,
       "1 Main St"},
      {"poi name with a digit",
       {ResultType::Poi},
       "7 Eleven",
       "7 Eleven, 1 Main St",
       false,
       "7 Eleven, 1 Main St"},
      {"poi, nothing after the name", {ResultType::Poi}, "Cafe", "Cafe, ", false, "Cafe, "},
      {"poi, no space after the comma",
       {ResultType::Poi},
       "Cafe",
       "Cafe,1 Main",
       false,
       "Cafe,1 Main"},
      {"category", {ResultType::Category}, "Food", "Food, Berlin", false, ""},
      {"query", {ResultType::Query}, "pizza", "Berlin", true, ""},
      {"address with name",
       {ResultType::Address},
       "12 Main St",
       "Berlin",
       true,
       "12 Main St, Berlin"},
      {"address without name", {ResultType::Address}, "12 Main St", "Berlin", false, "Berlin"},
      {"place", {ResultType::Place}, "Berlin", "Berlin, Germany", true, "Berlin, Germany"},
      {"no types", {}, "Berlin", "Berlin, Germany", true, "Berlin, Germany"},
  };
  for (const auto& c : cases) {
    FinalResult result = make(c.types, {c.name});
    result.address.fullAddress = c.fullAddress;
    ResponseFinalizer finalizer(result);
    finalizer.patchFullAddress(c.prependName);
    // finish is dereferenced unchecked because each row has one name and one language, so it is
    // never dropped.
    EXPECT_EQ(std::move(finalizer).finish()->address.fullAddress, c.expected) << c.label;
  }
}

// An Address result's streets are replaced by its names, one each, with the house number removed
// when it is a whole word at either end, along with the commas and whitespace beside it. "12A" is
// not the word "12" and stays, and an empty house number leaves the name unchanged.
TEST(PatchStreetNames, AddressStreetsComeFromNamesWithoutTheHouseNumber) {
  const struct {
    std::vector<std::string> names;
    std::string houseNumber;
    std::vector<std::string> streets;
  } cases[] = {
      {{"12 Main St", "12 Hauptstr"}, "12", {"Main St", "Hauptstr"}},
      {{"Main St 12"}, "12", {"Main St"}},
      {{"12A Main St"}, "12", {"12A Main St"}},
      {{"12, \t Main St"}, "12", {"Main St"}},
      {{"Main St"}, "", {"Main St"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> languages(c.names.size(), "x");
    FinalResult result = make({ResultType::Address}, c.names, languages);
    result.address.houseNumber = c.houseNumber;
    // A stale street that the patch must replace, not keep.
    result.address.streets = {"old"};
    ResponseFinalizer finalizer(result);
    finalizer.patchStreetNames();
    EXPECT_EQ(std::move(finalizer).finish()->address.streets, c.streets) << c.names[0];
  }
}

// Other results get their streets resized to the language count. Two languages and no streets give
// two empty ones, and three streets with one language keep only the first.
TEST(PatchStreetNames, OtherResultsGetOneStreetPerLanguage) {
  FinalResult two = make({ResultType::Street}, {"a", "b"}, {"def", "de"});
  ResponseFinalizer widen(two);
  widen.patchStreetNames();
  EXPECT_EQ(std::move(widen).finish()->address.streets, (std::vector<std::string>{"", ""}));

  FinalResult one = make({ResultType::Street}, {"a"});
  one.address.streets = {"s1", "s2", "s3"};
  ResponseFinalizer narrow(one);
  narrow.patchStreetNames();
  EXPECT_EQ(std::move(narrow).finish()->address.streets, (std::vector<std::string>{"s1"}));
}

// Only results whose types are just Poi change. A space-separated word is capitalised when it
// starts with a letter and holds only ASCII letters and digits, so "a2b" becomes "A2b". "st.",
// "o'brien", "5th" and the word with non-ASCII bytes stay as they are, and runs of spaces are
// kept.
TEST(PatchCapitalStreetNames, OnlyPlainAsciiWordsOfPoiResults) {
  const struct {
    std::vector<ResultType> types;
    std::string street;
    std::string expected;
  } cases[] = {
      {{ResultType::Poi}, "main st. 5th ave", "Main st. 5th Ave"},
      {{ResultType::Poi}, "o'brien  road", "o'brien  Road"},
      {{ResultType::Poi},
       "stra\xC3\x9F"
       "e 1a",
       "stra\xC3\x9F"
       "e 1a"},
      {{ResultType::Poi}, " a2b ", " A2b "},
      {{ResultType::Poi, ResultType::Category}, "main st", "main st"},
      {{ResultType::Street}, "main st", "main st"},
  };
  for (const auto& c : cases) {
    FinalResult result = make(c.types, {"n"});
    result.address.streets = {c.street};
    ResponseFinalizer finalizer(result);
    finalizer.patchCapitalStreetNames();
    EXPECT_EQ(std::move(finalizer).finish()->address.streets.front(), c.expected) << c.street;
  }
}

// Only a Poi-only result is patched, and only when descrAddress is the name, then a space or
// hyphen, one word and a comma. The rows accept Avenue, St and Street in that exact case and
// refuse Boulevard and "avenue". A hyphen becomes a space, as in "Main Street".
TEST(PatchMissingStreetType, WordBetweenNameAndCommaCompletesTheName) {
  const struct {
    std::vector<ResultType> types;
    std::string name;
    std::string description;
    std::string expected;
  } cases[] = {
      {{ResultType::Poi}, "Fifth", "Fifth Avenue, New York", "Fifth Avenue"},
      {{ResultType::Poi}, "Fifth", "Fifth avenue, New York", "Fifth"},
      {{ResultType::Poi}, "Fifth", "Fifth Avenue New York", "Fifth"},
      {{ResultType::Poi}, "Main", "Main St, Springfield", "Main St"},
      {{ResultType::Poi}, "Main", "Main Boulevard, Springfield", "Main"},
      {{ResultType::Poi}, "Main", "Mainstreet St, Springfield", "Main"},
      {{ResultType::Poi}, "Main", "Main-Street, Springfield", "Main Street"},
      {{ResultType::Poi}, "Main", "Main, Springfield", "Main"},
      {{ResultType::Poi, ResultType::Address}, "Main", "Main St, Springfield", "Main"},
      {{ResultType::Street}, "Main", "Main St, Springfield", "Main"},
  };
  for (const auto& c : cases) {
    FinalResult result = make(c.types, {c.name});
    result.descrAddress = c.description;
    ResponseFinalizer finalizer(result);
    finalizer.patchMissingStreetAndAvenueInNames();
    EXPECT_EQ(std::move(finalizer).finish()->names.front(), c.expected) << c.description;
  }
}

// Every family's chain gives the missing language "def" and puts the name into streets, but only
// Omni prefixes the Address name to fullAddress.
TEST(FamilyChains, FullAddressPatchDependsOnTheFamily) {
  const struct {
    ApiType family;
    std::string fullAddress;
  } cases[] = {
      {ApiType::Geocoding, "Berlin"},
      {ApiType::Omni, "12 Main St, Berlin"},
      {ApiType::Autofill, "Berlin"},
      {ApiType::Lookout, "Berlin"},
  };
  for (const auto& c : cases) {
    FinalResult result = make({ResultType::Address}, {"12 Main St"}, {});
    result.address.fullAddress = "Berlin";
    ASSERT_TRUE(ResponseFinalizer::apply(c.family, result));
    EXPECT_EQ(result.address.fullAddress, c.fullAddress) << static_cast<int>(c.family);
    EXPECT_EQ(result.languages, (std::vector<std::string>{"def"}));
    EXPECT_EQ(result.address.streets, (std::vector<std::string>{"12 Main St"}));
  }
}

// Omni and Lookout also run the capital-street and street-type patches: "Main" takes "St" from
// "Main St, Town" and "elm road" becomes "Elm Road". Geocoding and Autofill leave both as they
// are.
TEST(FamilyChains, CapitalAndStreetTypePatchesOnlyForOmniAndLookout) {
  for (const ApiType family :
       {ApiType::Geocoding, ApiType::Omni, ApiType::Autofill, ApiType::Lookout}) {
    FinalResult result = make({ResultType::Poi}, {"Main"});
    result.descrAddress = "Main St, Town";
    result.address.streets = {"elm road"};
    ASSERT_TRUE(ResponseFinalizer::apply(family, result));
    const bool patched = family == ApiType::Omni || family == ApiType::Lookout;
    EXPECT_EQ(result.names.front(), patched ? "Main St" : "Main");
    EXPECT_EQ(result.address.streets.front(), patched ? "Elm Road" : "elm road");
  }
}

}  // namespace
}  // namespace lumora::search::parser
