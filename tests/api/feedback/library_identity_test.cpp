// The library's names for itself: the version, the engine user agent, and
// the default user agent built once from the bundle and the process.
#include "lumora/api/feedback/library_identity.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <regex>
#include <thread>

namespace LumoraSearch {
namespace {

namespace host = lumora::host;

// Checks that makeDefaultUserAgent writes "name/version (identifier; build:number; iOS
// major.minor.patch)" followed by the engine user agent, and puts "Unknown" in place of any part
// it cannot find.
TEST(LibraryIdentityTest, DefaultUserAgentNamesApplicationSystemAndLibrary) {
  EXPECT_STREQ(lumoraQuestraVersion, "1.0.0-rc.8");
  // The engine user agent ends in "/1.0.0-rc.8", which is the tail every case below expects after
  // the system version.
  EXPECT_TRUE(std::string(kEngineUserAgent).ends_with(std::string("/") + lumoraQuestraVersion));

  host::PropertyListDictionary maps;
  maps.set("CFBundleExecutable", "Maps");
  maps.set("CFBundleShortVersionString", "2.1");
  maps.set("CFBundleIdentifier", "maps-app");
  maps.set("CFBundleVersion", "7");
  host::PropertyListDictionary numberBuild;
  numberBuild.set("CFBundleIdentifier", "id");
  // The build is stored as a number rather than a string, so it reads as Unknown while the
  // identifier "id" still shows.
  numberBuild.set("CFBundleVersion", 7);  // not a text: missing
  const auto configuration = [](host::PropertyListDictionary values) {
    return std::make_shared<const host::BundleConfiguration>(std::move(values));
  };
  const host::OperatingSystemVersion system{17, 5, 0};
  const std::string tail = "iOS 17.5.0) LumoraQuestra-iOS/1.0.0-rc.8";
  struct Case {
    UserAgentSources sources;
    std::string expected;
  };
  // The bundle's executable "Maps" wins over the first argument "/bin/other". With no bundle name,
  // the last path component of the first argument is used, with trailing slashes skipped, so
  // "relative/tool//" gives "tool". An empty argument, an all-slash argument or no arguments give
  // "Unknown". The system version is printed in full, as in 6.1.0.
  const std::vector<Case> cases = {
      {{configuration(maps), {"/bin/other"}, system}, "Maps/2.1 (maps-app; build:7; " + tail},
      {{nullptr, {"/usr/bin/tool", "--flag"}, system},
       "tool/Unknown (Unknown; build:Unknown; " + tail},
      {{configuration({}), {"relative/tool//"}, system},
       "tool/Unknown (Unknown; build:Unknown; " + tail},
      {{configuration(numberBuild), {"tool"}, system}, "tool/Unknown (id; build:Unknown; " + tail},
      {{nullptr, {""}, system}, "Unknown/Unknown (Unknown; build:Unknown; " + tail},
      {{nullptr, {"///"}, system}, "Unknown/Unknown (Unknown; build:Unknown; " + tail},
      {{nullptr, {}, {6, 1, 0}},
       "Unknown/Unknown (Unknown; build:Unknown; iOS 6.1.0) LumoraQuestra-iOS/1.0.0-rc.8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(makeDefaultUserAgent(c.sources), c.expected);
}

// The program's own name and the kernel's release numbers, read here
// without the library's help.
std::string expectedDefaultUserAgent() {
  // With no main bundle, the expected name is the running executable's file name, read through the
  // /proc/self/exe link.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename();
  utsname name{};
  EXPECT_EQ(::uname(&name), 0);
  std::smatch numbers;
  const std::string release = name.release;
  // Up to three leading dot-separated numbers of the kernel release are taken, and a missing one
  // becomes 0. For example, "6.1-rt" matches "6" and "1" only, giving "6.1.0".
  EXPECT_TRUE(std::regex_search(release, numbers, std::regex(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)")));
  const auto number = [&](size_t i) { return numbers[i].matched ? numbers[i].str() : "0"; };
  return program + "/Unknown (Unknown; build:Unknown; iOS " + number(1) + "." + number(2) + "." +
         number(3) + ") LumoraQuestra-iOS/1.0.0-rc.8";
}

TEST(LibraryIdentityTest, DefaultUserAgentIsBuiltOnceEvenWhenFirstReadConcurrently) {
  // Clearing the main bundle makes the agent come from the process alone, as
  // expectedDefaultUserAgent assumes.
  host::BundleConfiguration::setMain(nullptr);
  // Eight threads each store the address of the returned string, so one shared address shows that
  // a single string was built.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> readers;
  for (auto& slot : seen)
    readers.emplace_back([&slot] { slot = &defaultUserAgent(); });
  for (auto& reader : readers)
    reader.join();
  for (const auto* text : seen)
    EXPECT_EQ(text, seen.front());
  EXPECT_EQ(*seen.front(), expectedDefaultUserAgent());

  // A later configuration does not show.
  host::PropertyListDictionary later;
  later.set("CFBundleExecutable", "Later");
  // Once the agent is built, setting a new main bundle no longer changes it.
  host::BundleConfiguration::setMain(std::make_shared<host::BundleConfiguration>(later));
  EXPECT_EQ(defaultUserAgent(), *seen.front());
  // Clearing the bundle again keeps this configuration from reaching later tests.
  host::BundleConfiguration::setMain(nullptr);
}

}  // namespace
}  // namespace LumoraSearch
