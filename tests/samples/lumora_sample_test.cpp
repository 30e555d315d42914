// The sample program as a person or a script runs it: over the fixture region
// as a region package, online against a loopback stand-in of the service,
// and with what is missing or wrong, by its output lines and exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "lumora/api/records/history_record.hpp"
#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "lumora/platform/common/util.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/fixture_region.hpp"

namespace {

namespace fs = std::filesystem;
namespace bindings = lumora::common::bindings;

// Passed only through the environment. The online tests check that it never appears in the
// program's output and that it reaches the service as the access_token query value.
constexpr const char* kToken = "tk.sample-secret-31";

// Two full results and a category, as the service's suggest answers.
constexpr const char* kSuggestAnswer = R"({"suggestions": [
  {"feature_name": "Cafe Blue", "internal_id": "poi.101", "result_type": ["poi"],
   "coordinates": [13.4, 52.5],
   "context": [{"layer": "street", "name": "Lindenstraße"}, {"layer": "place", "name": "Berlin"},
               {"layer": "country", "name": "Germany"}],
   "action": {"endpoint": "retrieve", "path": "poi.101"}},
  {"feature_name": "Cafes", "internal_id": "cat.cafe", "result_type": ["category"],
   "action": {"endpoint": "retrieve", "path": "cat.cafe"}}
], "response_uuid": "uuid-suggest"})";

// One café, as the service's category answer.
constexpr const char* kCategoryAnswer = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.4, 52.52]},
   "properties": {"id": "poi.7", "feature_name": "Cafe Blue", "place_type": ["poi"],
                  "poi_category": ["cafe"]}}
], "response_uuid": "uuid-category"})";

// exitCode stays -1 when the program did not exit normally, for example when ended by a signal.
struct SampleRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads in binary so bytes come back unchanged. A file that cannot be opened gives empty text.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on '\n'. A trailing newline adds no empty last line, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each test gets its own temporary folder, named by a fresh UUID. The constructor writes the
// fixture region package into it, and the destructor removes everything.
class LumoraSampleTest : public ::testing::Test {
 protected:
  LumoraSampleTest() {
    // folder_ is already set here because member initializers run before the constructor body.
    fs::create_directories(folder_);
    // The fixture region as a package: the list and its two tiles.
    const lumora::common::TileVariant places{2, "places", "1"};
    const std::vector<std::pair<lumora::common::TileCoord, testsupport::Bytes>> tiles{
        {{5, 0, 0}, lumora::search::fixture::RegionBoundaryTile()},
        {{6, 0, 1}, lumora::search::fixture::RegionAddressTile()}};
    fs::create_directories(region_);
    // The list names each tile by tileFileName, so the names match what the loader looks for. The
    // stream closes when the constructor returns, so the program always sees a complete list.
    std::ofstream list(region_ / bindings::kRegionPackageList);
    for (const auto& [coord, bytes] : tiles) {
      const auto name = bindings::tileFileName(places, coord);
      list << name << "\n";
      // A temporary stream, written and closed within this statement.
      std::ofstream(region_ / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~LumoraSampleTest() override { fs::remove_all(folder_); }

  SampleRun run(const std::string& arguments, const std::string& input = "",
                const std::string& token = "") {
    return runProgram(LUMORA_SAMPLE_PROGRAM, arguments, input, token);
  }

  // Runs `program` with a home, data, cache and config folder of its own,
  // `input` on its standard input and `token` (when not empty) in its
  // environment; a run that hangs is ended after two minutes (exit code 124).
  SampleRun runProgram(const std::string& program, const std::string& arguments,
                       const std::string& input = "", const std::string& token = "") {
    // Input goes through a file redirected to standard input. Empty input means the program meets
    // end of file at once.
    std::ofstream(folder_ / "input") << input;
    const auto home = folder_ / "home";
    // env -u drops any inherited LUMORA_ACCESS_TOKEN, so only the token argument can set it. HOME
    // and the XDG folders point inside folder_, keeping the program away from real user folders.
    // arguments are inserted unquoted, so callers quote their own paths, as regionArgument does.
    const std::string command =
        "timeout 120 env -u LUMORA_ACCESS_TOKEN HOME='" + home.string() + "' XDG_DATA_HOME='" +
        (home / "data").string() + "' XDG_CACHE_HOME='" + (home / "cache").string() +
        "' XDG_CONFIG_HOME='" + (home / "config").string() + "' " +
        (token.empty() ? "" : "LUMORA_ACCESS_TOKEN='" + token + "' ") + "'" + program + "' " +
        arguments + " <'" + (folder_ / "input").string() + "' >'" + (folder_ / "out").string() +
        "' 2>'" + (folder_ / "err").string() + "'";
    // std::system runs the line through the shell. timeout turns a hang into exit code 124.
    const int status = std::system(command.c_str());
    SampleRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(folder_ / "out");
    result.err = readFile(folder_ / "err");
    return result;
  }

  std::string regionArgument() const { return "--region '" + region_.string() + "'"; }

  // region_ is declared after folder_ and is initialized from it, so this order must stay.
  const fs::path folder_ =
      fs::temp_directory_path() / ("lumora-sample-" + lumora::common::util::generateUUID());
  const fs::path region_ = folder_ / "region";
};

// Two queries are typed, then ":1" picks the first suggestion of the last query. lineAfter returns
// the line that follows the first line with the given start, or "" when there is none, so a miss
// fails with the whole output shown.
TEST_F(LumoraSampleTest, OfflineTypingPrintsSuggestionsWithAddressesThenTheSelectedResult) {
  const auto ran =
      run(regionArgument() + " --interactive", "lond\nmain street 7 springfield\n:1\n");
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const auto lines = linesOf(ran.out);
  const auto lineAfter = [&](const std::string& start) -> std::string {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].starts_with(start)) return lines[i + 1];
    return "";
  };
  EXPECT_TRUE(ran.out.starts_with("Offline search over the region in " + region_.string()))
      << ran.out;
  EXPECT_TRUE(
      lineAfter("> lond ").starts_with("   1. London — Westshire, Freedonia  [address (place)]"))
      << ran.out;
  EXPECT_TRUE(lineAfter("> main street 7 springfield")
                  .starts_with("   1. 7 Main Street — 7 Main Street, Springfield, Westshire, "
                               "Freedonia  [address (address)]"))
      << ran.out;
  EXPECT_TRUE(lineAfter("selected \"7 Main Street\", resolved to:").starts_with("   7 Main Street"))
      << ran.out;
  // The history file lies under the XDG_DATA_HOME given to the program.
  EXPECT_NE(ran.out.find("\nhistory file " + (folder_ / "home" / "data").string()),
            std::string::npos)
      << ran.out;
  // The selected result is recorded, as an application does.
  const auto history = ran.out.find("\nhistory file ");
  ASSERT_NE(history, std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("  7 Main Street — 7 Main Street, Springfield", history),
            std::string::npos)
      << ran.out;
  // The tiles went in through the tile store with progress.
  EXPECT_NE(ran.err.find("loading the region: 2/2 tiles"), std::string::npos) << ran.err;
}

// Each output line must parse as JSON, or parse throws and fails the test. The events must come in
// exactly this order. keystroke keeps the last keystroke event, and this input makes only one.
TEST_F(LumoraSampleTest, JsonOutputIsOneObjectALine) {
  const auto ran = run(regionArgument() + " --interactive --json", "lond\n:1\n");
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  std::vector<std::string> events;
  nlohmann::json keystroke;
  for (const auto& line : linesOf(ran.out)) {
    const auto event = nlohmann::json::parse(line);  // throws on a line that is not JSON
    events.push_back(event.at("event"));
    if (event["event"] == "keystroke") keystroke = event;
  }
  EXPECT_EQ(events, (std::vector<std::string>{"started", "keystroke", "selected", "history"}));
  EXPECT_EQ(keystroke["query"], "lond");
  EXPECT_GE(keystroke["milliseconds"].get<double>(), 0.0);
  ASSERT_FALSE(keystroke["suggestions"].empty());
  EXPECT_EQ(keystroke["suggestions"][0]["name"], "London");
  EXPECT_EQ(keystroke["suggestions"][0]["address"], "Westshire, Freedonia");
  EXPECT_EQ(keystroke["suggestions"][0]["coordinate"].size(), 2u);
}

// Two records are written before the run through the library's own provider, with the default file
// manager pointed inside the program's data folder. The provider lives only in this block, so it
// is gone before the program starts. 1,700,000,000 and 1,800,000,000 seconds since 1970 print as
// 2023-11-14T22:13:20Z and 2027-01-15T08:00:00Z. The check requires the later one to appear first.
TEST_F(LumoraSampleTest, TheHistoryFileIsShownNewestFirst) {
  using namespace LumoraSearch;
  {
    // Written by the library's own history provider into the sample's
    // Application Support.
    const auto previous = lumora::host::FileManager::defaultManager();
    lumora::host::FileManager::replaceDefault(
        std::make_shared<lumora::host::FileManager>(folder_ / "home" / "data" / "LumoraSearch"));
    LocalDataProvider<HistoryRecord> history;
    for (const auto& [id, name, seconds] :
         {std::tuple{"h1", "Old Town", 1'700'000'000}, {"h2", "Lindau", 1'800'000'000}}) {
      Address address;
      address.region = "Westshire";
      history.add(HistoryRecord(
          id, name, std::nullopt, std::nullopt, std::nullopt, Coordinate{50.5, 10.5},
          lumora::host::Date::fromSecondsSince1970(seconds), HistoryRecord::HistoryType::result,
          SearchResultType::address({SearchAddressType::place}), address, std::nullopt,
          std::nullopt, SearchRequestOptions(name, std::nullopt), std::nullopt));
    }
    // Restoring the previous manager keeps this swap from reaching anything else in the test
    // process.
    lumora::host::FileManager::replaceDefault(previous);
  }
  const auto ran = run(regionArgument() + " --interactive", "lond\n:1\n");
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const auto newer =
      ran.out.find("   2027-01-15T08:00:00Z  Lindau — Westshire  [address (place)]\n");
  const auto older =
      ran.out.find("   2023-11-14T22:13:20Z  Old Town — Westshire  [address (place)]\n");
  EXPECT_NE(
      ran.out.find("\nhistory file " +
                   (folder_ / "home" / "data" / "LumoraSearch" / "historyrecords.bplist").string() +
                   ": "),
      std::string::npos)
      << ran.out;
  ASSERT_NE(newer, std::string::npos) << ran.out;
  ASSERT_NE(older, std::string::npos) << ran.out;
  EXPECT_LT(newer, older);
}

// With empty input the run still shows the query "par", which the failure messages below also
// name. Context names are joined with ", ", and the category has no address part. The token must
// appear in neither stream.
TEST_F(LumoraSampleTest, OnlineSearchPrintsTheServiceSuggestions) {
  lumora::test::FakeService service({{"/search/v1/suggest/", 200, kSuggestAnswer}});
  const auto ran = run("--online '" + service.baseUrl() + "'", "", kToken);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(ran.out.starts_with("Online search against " + service.baseUrl())) << ran.out;
  EXPECT_NE(ran.out.find("\n> par "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("   1. Cafe Blue — Lindenstraße, Berlin, Germany  [poi]\n"
                         "   2. Cafes  [category]\n"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("selected \"Cafe Blue\""), std::string::npos) << ran.out;
  EXPECT_EQ((ran.out + ran.err).find(kToken), std::string::npos);
}

// In --json mode the library's log line goes to standard error, so standard output holds only the
// "started" event. Without --json the same line lands on standard output.
TEST_F(LumoraSampleTest, JsonOutputStaysJsonLinesWhileTheLibraryLogs) {
  // An answer the engine cannot read makes the library log an error line.
  lumora::test::FakeService service({{"/search/v1/suggest/", 200, "<html>not json"}});
  const std::string logLine = "error:default >>> Search request failed: Invalid json response";

  const auto json = run("--json --online '" + service.baseUrl() + "'", "", kToken);
  EXPECT_EQ(json.exitCode, 1) << json.err;
  const auto lines = linesOf(json.out);
  ASSERT_EQ(lines.size(), 1u) << json.out;
  EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "started");
  EXPECT_NE(json.err.find(logLine + "\n"), std::string::npos) << json.err;

  // Without --json the logger keeps its default output.
  const auto text = run("--online '" + service.baseUrl() + "'", "", kToken);
  EXPECT_NE(text.out.find(logLine + "\n"), std::string::npos) << text.out;
}

// A 401 answer reports the service's message and code. Text that is not JSON gives error -11. An
// address where no answer comes gives -6 and is the only case that adds the hint.
TEST_F(LumoraSampleTest, AnOnlineFailureSaysWhatCameBackAndAsksAboutTheServiceOnlyWhenNothingDid) {
  lumora::test::FakeService refusing(
      {{"/search/v1/suggest/", 401, R"({"message": "Not Authorized - Invalid Token"})"}});
  lumora::test::FakeService garbled({{"/search/v1/suggest/", 200, "<html>not json"}});
  const std::string hint = "(no answer came: is the service running there?)";
  const std::vector<std::pair<std::string, std::string>> cases{
      {refusing.baseUrl(), "\"par\": Not Authorized - Invalid Token (error 401)\n"},
      {garbled.baseUrl(),
       "\"par\": Internal Search Request Error, Error:[Invalid json response] (error -11)\n"},
      {"http://127.0.0.1:9",
       "\"par\": Search Response Processing Failed, Probably got Nil "
       "CoreResponse (error -6) " +
           hint + "\n"},
  };
  for (const auto& [url, message] : cases) {
    const auto ran = run("--online '" + url + "'", "", kToken);
    EXPECT_EQ(ran.exitCode, 1) << url;
    const auto failure = "lumora_sample: search against " + url + " failed: " + message;
    EXPECT_NE(ran.err.find(failure), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find(hint) != std::string::npos, url == "http://127.0.0.1:9") << ran.err;
  }
}

// Load and token failures exit with 1, and argument errors exit with 2. started marks failures
// that come after the first output line, so standard output is empty exactly when started is
// false. With no argument, the program looks for the package under XDG_CACHE_HOME.
TEST_F(LumoraSampleTest, WhatIsMissingOrWrongEndsWithAMessageAndAFailure) {
  lumora::test::FakeService service({{"/search/v1/suggest/", 200, kSuggestAnswer}});
  struct Case {
    std::string arguments;
    std::string token;
    int exitCode;
    std::string message;
    bool started = false;  // failed after the first output line
  };
  // A list that names a file the layout does not make.
  fs::create_directories(folder_ / "broken");
  // "../outside.tile" is a name tileFileName never makes, so loading this list fails.
  std::ofstream(folder_ / "broken" / bindings::kRegionPackageList) << "../outside.tile\n";
  const std::vector<Case> cases{
      {"--region '" + (folder_ / "broken").string() + "'", "", 1,
       "lumora_sample: the region in " + (folder_ / "broken").string() + " did not load: "},
      {"--region '" + (folder_ / "nowhere").string() + "'", "", 1,
       "lumora_sample: no region package in " + (folder_ / "nowhere").string()},
      {"", "", 1,
       "lumora_sample: no region package in " +
           (folder_ / "home" / "cache" / "lumora" / "demo-region-package").string()},
      {"--online '" + service.baseUrl() + "'", "", 1,
       "lumora_sample: online search needs an access token: set LUMORA_ACCESS_TOKEN"},
      // The library refuses it: plain http would carry the token in the clear.
      {"--online http://service.invalid/", kToken, 1,
       "lumora_sample: search against http://service.invalid/ failed: \"par\": Internal Search "
       "Request Error, Error:[Request not sent: the base URL is refused: plain http goes only "
       "to this machine",
       true},
      {"--online http://127.0.0.1:9", kToken, 1,
       "lumora_sample: search against http://127.0.0.1:9 failed: \"par\": ", true},
      {"--online", "", 2, "lumora_sample: --online needs a value"},
      {"--fast", "", 2, "lumora_sample: unknown argument --fast"},
  };
  for (const auto& c : cases) {
    const auto ran = run(c.arguments, "", c.token);
    EXPECT_EQ(ran.exitCode, c.exitCode) << c.arguments << "\n" << ran.err;
    EXPECT_TRUE(ran.err.starts_with(c.message)) << c.arguments << "\n" << ran.err;
    EXPECT_EQ(ran.out.empty(), !c.started) << c.arguments;
  }
}

// The programs of the guide, as a reader runs them.
TEST_F(LumoraSampleTest, TheGuidesOfflineProgramTypesSelectsAndReverseGeocodes) {
  // The guide's offline program takes the region folder as its only argument.
  const auto ran = runProgram(LUMORA_GUIDE_OFFLINE_PROGRAM, "'" + region_.string() + "'");
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(
      ran.out.starts_with("suggestions for \"main street 7\":\n"
                          "  7 Main Street, 7 Main Street, Springfield, Westshire, "
                          "Freedonia\n"))
      << ran.out;
  EXPECT_NE(ran.out.find("\nselected 7 Main Street at latitude "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("\nat that point: 7 Main Street, "), std::string::npos) << ran.out;
  EXPECT_NE(ran.err.find("loaded 2 of 2 tiles\n"), std::string::npos) << ran.err;
}

// A service unit that sets only XDG_DATA_HOME keeps its records there, though
// its settings have no folder.
TEST_F(LumoraSampleTest, TheGuidesOfflineProgramWithOnlyADataFolderKeepsItsRecordsThere) {
  // env is run as the program, so it unsets HOME and XDG_CONFIG_HOME after runProgram has set
  // them, and only XDG_DATA_HOME remains. The program macro joins the surrounding quotes as
  // adjacent string literals.
  const auto ran =
      runProgram("env", "-u HOME -u XDG_CONFIG_HOME '" LUMORA_GUIDE_OFFLINE_PROGRAM "' '" +
                            region_.string() + "'");
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.out.find("Application Support"), std::string::npos) << ran.out;
  // The record providers made their folder.
  EXPECT_TRUE(fs::is_directory(folder_ / "home" / "data" / "com.example.offline-search"));
  EXPECT_FALSE(fs::exists(folder_ / "home" / "config"));
}

// A service without HOME or XDG_DATA_HOME has no tile-store folder: the load
// fails and tells no progress it did not make.
TEST_F(LumoraSampleTest, TheGuidesOfflineProgramWithoutADataFolderFailsBeforeAnyProgress) {
  // Standard error is compared whole, so no progress line may come before the error.
  const auto ran =
      runProgram("env", "-u HOME -u XDG_DATA_HOME '" LUMORA_GUIDE_OFFLINE_PROGRAM "' '" +
                            region_.string() + "'");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_EQ(ran.err,
            "the region did not load: The default tile store has no folder: neither an absolute "
            "XDG_DATA_HOME nor HOME is set; give the tile store a folder of its own\n");
}

// The answer's point is 13.4, 52.52. The proximity sent, 13.405 and 52.52 to six decimals, is the
// request's own point, not taken from the answer. The printed result uses four decimals.
TEST_F(LumoraSampleTest, TheGuidesOnlineProgramPrintsTheCategoryResultsOrTheError) {
  lumora::test::FakeService service({{"/search/v1/category/cafe", 200, kCategoryAnswer}});
  const auto ran =
      runProgram(LUMORA_GUIDE_ONLINE_PROGRAM, "'" + service.baseUrl() + "'", "", kToken);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.out, "Cafe Blue at latitude 52.5200, longitude 13.4000\n");
  // The token from the configuration; the point goes out longitude first.
  const auto received = service.server().received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].query.find("access_token")->second, kToken);
  EXPECT_EQ(received[0].query.find("proximity")->second, "13.405000,52.520000");

  // A 401 answer makes the guide's program exit with 1 and show the service's message.
  lumora::test::FakeService refusing(
      {{"/search/v1/category/", 401, R"({"message": "Not Authorized - Invalid Token"})"}});
  const auto refused =
      runProgram(LUMORA_GUIDE_ONLINE_PROGRAM, "'" + refusing.baseUrl() + "'", "", kToken);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("category search failed: Not Authorized - Invalid Token"),
            std::string::npos)
      << refused.err;
}

}  // namespace
