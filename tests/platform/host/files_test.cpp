// User defaults, the file manager, the bundle configuration, the file lock
// and the folders they live in, on real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/host/app_folders.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_lock.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/regular_file.hpp"
#include "lumora/platform/host/user_defaults.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Keeps only the permission bits (07777) and drops the file-type bits, so results compare directly
// with 0600 or 0700. A failed stat is reported, and mode 0 comes back from the zeroed struct.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Counts direct entries without recursing. The tests use it to show that no temporary file or
// aside was left behind.
size_t entriesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// An environment lookup over a fixed map, so resolve can be tested without touching the process
// environment. The returned pointers live as long as the function that owns the moved map.
AppFolders::Environment environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

// Each folder stands on its own variable: one missing never takes the other
// with it, and the error names the variable of the folder that is missing.
TEST(AppFoldersTest, EachFolderFollowsItsOwnXdgRule) {
  const std::string noConfig = "Neither XDG_CONFIG_HOME nor HOME names a folder";
  const std::string noData = "Neither XDG_DATA_HOME nor HOME names a folder";
  const std::string badId = "Invalid application id";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* appId;
    std::string config;  // the folder, or the start of its error
    std::string data;
  } cases[] = {
      {"XDG folders",
       {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}},
       "app",
       "/c/app",
       "/d/app"},
      {"HOME fall-backs", {{"HOME", "/h"}}, "app", "/h/.config/app", "/h/.local/share/app"},
      {"relative XDG ignored",
       {{"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "app",
       "/h/.config/app",
       "/h/.local/share/app"},
      {"only XDG_DATA_HOME (a service unit)", {{"XDG_DATA_HOME", "/d"}}, "app", noConfig, "/d/app"},
      {"only XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/c"}}, "app", "/c/app", noData},
      {"relative HOME", {{"HOME", "h"}, {"XDG_DATA_HOME", "/d"}}, "app", noConfig, "/d/app"},
      {"nothing to go by", {}, "app", noConfig, noData},
      {"empty app id", {{"HOME", "/h"}}, "", badId, badId},
      {"dot-dot app id", {{"HOME", "/h"}}, "..", badId, badId},
      {"app id with a slash", {{"HOME", "/h"}}, "../etc", badId, badId},
  };
  // An expected value starting with '/' is a path that must match exactly; anything else is the
  // start of the expected error text.
  const auto expectFolder = [](const AppFolders::Folder& folder, const std::string& expected) {
    if (expected.starts_with('/')) {
      ASSERT_TRUE(folder) << folder.error().localizedDescription();
      EXPECT_EQ(*folder, expected);
    } else {
      ASSERT_FALSE(folder) << *folder;
      EXPECT_TRUE(folder.error().localizedDescription().starts_with(expected))
          << folder.error().localizedDescription();
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Config and data are checked separately for every case, so one variable's absence is seen to
    // affect only its own folder.
    const auto folders = AppFolders::resolve(c.appId, environment(c.env));
    expectFolder(folders.configFolder, c.config);
    expectFolder(folders.dataFolder, c.data);
  }
}

TEST(UserDefaultsTest, TypedKeysPersistInAPrivateFileThatPlistlibReads) {
  TempFolder folder;
  // Neither "config" nor "app" exists yet, so the store must make both folders.
  const auto file = folder.path() / "config" / "app" / UserDefaults::kFileName;
  {
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.set("LumoraAPIBaseURL", "https://127.0.0.1:8443"));
    EXPECT_TRUE(defaults.set("count", int64_t{3}));
    EXPECT_TRUE(defaults.set("ratio", 0.5));
    EXPECT_TRUE(defaults.set("enabled", true));
    // The uint64 maximum lies above int64's range; the dump shows it written so that plistlib
    // reads it back as that same unsigned value.
    EXPECT_TRUE(defaults.set("largest", std::numeric_limits<uint64_t>::max()));
    EXPECT_TRUE(defaults.set("gone", "soon"));
    // Removed before the store closes, so the file must not hold it.
    EXPECT_TRUE(defaults.remove("gone"));
  }
  EXPECT_EQ(modeOf(file), 0600u);
  // Both folders the store made are 0700, the file itself 0600.
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file.parent_path().parent_path()), 0700u);
  EXPECT_EQ(entriesIn(file.parent_path()), 1u);  // no temporary files left
  EXPECT_EQ(test::oracleDump(file),
            R"({"dict": {"LumoraAPIBaseURL": {"string": "https://127.0.0.1:8443"}, )"
            R"("count": {"int": 3}, "enabled": {"bool": true}, )"
            R"("largest": {"int": 18446744073709551615}, "ratio": {"real": 0.5}}})");

  UserDefaults reopened(file);
  EXPECT_EQ(reopened.string("LumoraAPIBaseURL"), "https://127.0.0.1:8443");
  EXPECT_EQ(reopened.integer("count"), 3);
  // An integer also reads as a real: 3 reads as 3.0.
  EXPECT_EQ(reopened.real("count"), 3.0);
  EXPECT_EQ(reopened.real("ratio"), 0.5);
  EXPECT_EQ(reopened.boolean("enabled"), true);
  EXPECT_EQ(reopened.object("largest"), std::numeric_limits<uint64_t>::max());
  // A value of another kind reads as missing.
  EXPECT_EQ(reopened.string("count"), std::nullopt);
  EXPECT_EQ(reopened.integer("enabled"), std::nullopt);
  // The removed key stays absent after reopening.
  EXPECT_EQ(reopened.string("gone"), std::nullopt);
}

TEST(UserDefaultsTest, AnExistingLooserFileBecomesPrivate) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  // A valid empty dictionary with mode 0644, looser than the store's own 0600.
  test::writeFile(file, *property_list::writeBinary(PropertyListDictionary{}));
  ::chmod(file.c_str(), 0644);
  UserDefaults defaults(file);
  // The write itself tightens the mode to 0600.
  defaults.set("k", "v");
  EXPECT_EQ(modeOf(file), 0600u);
}

// The log lines written while `run` runs.
std::vector<std::string> logLinesOf(const std::function<void()>& run) {
  // Collects, in order, every line sent to the log sink while run runs, then resets the sink to
  // empty so that later lines are not captured.
  std::vector<std::string> lines;
  common::Log::setSink([&](common::LoggingLevel, const std::string&, const std::string& line) {
    lines.push_back(line);
  });
  run();
  common::Log::setSink({});
  return lines;
}

// What the defaults cannot use, named or reached through a link, is neither
// waited on nor read past the cap; it stays where it is, untouched by later
// writes, and is named in one log line with the reason.
TEST(UserDefaultsTest, FilesItCannotUseAreLeftInPlaceWithOneLogLine) {
  const struct {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* why;
  } cases[] = {
      {"text", [](const fs::path& file) { test::writeFile(file, std::string("not a list")); },
       "not a valid property list"},
      {"array",
       [](const fs::path& file) {
         // A valid list whose root is an array, not a dictionary.
         test::writeFile(file, *property_list::writeBinary(PropertyListArray{}));
       },
       "no dictionary"},
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "Not a regular file"},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }, "Not a regular file"},
      {"link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       "Not a regular file"},
      {"link to a FIFO",
       [](const fs::path& file) {
         // The FIFO sits next to the store's file; the link below names it by a relative path,
         // which resolves within the same folder.
         ASSERT_EQ(::mkfifo((file.string() + ".fifo").c_str(), 0600), 0);
         fs::create_symlink(file.filename().string() + ".fifo", file);
       },
       "Not a regular file"},
      {"link to a folder",
       [](const fs::path& file) { fs::create_symlink(file.parent_path(), file); },
       "Not a regular file"},
      {"link to an oversized file",
       [](const fs::path& file) {
         const auto target = file.string() + ".big";
         test::writeFile(target, *property_list::writeBinary(PropertyListDictionary{}));
         // One byte over the cap, reached only through the link.
         fs::resize_file(target, UserDefaults::kMaxBytes + 1);
         fs::create_symlink(target, file);
       },
       "Larger than"},
      {"link to nothing", [](const fs::path& file) { fs::create_symlink("gone.plist", file); },
       "No such file"},
      {"oversized",
       [](const fs::path& file) {
         test::writeFile(file, *property_list::writeBinary(PropertyListDictionary{}));
         fs::resize_file(file, UserDefaults::kMaxBytes + 1);
       },
       "Larger than"},
      {"XML list over 1 MiB",
       [](const fs::path& file) {
         // Made of plain text, so the cap applies to the bytes on disk whatever the list's format.
         test::writeFile(file, R"(<plist version="1.0"><dict><key>notes</key><string>)" +
                                   std::string(size_t{1} << 20, 'n') + "</string></dict></plist>");
       },
       "Larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder.path() / UserDefaults::kFileName;
    c.make(file);
    // The identity and entry count are taken before loading and compared after the refused write,
    // to show that the entry was never replaced and nothing was added beside it.
    const auto before = fileIdentity(file);
    const auto entries = entriesIn(folder.path());
    // A reader stuck on the FIFO is freed by a writer, so that a fault fails.
    auto loading = std::async(std::launch::async, [&] {
      std::unique_ptr<UserDefaults> defaults;
      auto lines = logLinesOf([&] { defaults = std::make_unique<UserDefaults>(file); });
      return std::make_pair(std::move(lines), std::move(defaults));
    });
    // After 10 s the load counts as a failure. Opening the FIFO for writing without blocking lets
    // a reader stuck in open go on, so get below returns instead of hanging.
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "waited on the file";
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
    }
    auto loaded = loading.get();
    const auto& lines = loaded.first;
    auto& defaults = loaded.second;
    // Exactly one line, and it must name both the path and the reason.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    // Nothing was taken from the unusable file.
    EXPECT_EQ(defaults->string("anything"), std::nullopt);

    // set refuses to write, returns false and logs once, yet the value is still readable from
    // memory on the next line.
    const auto written = logLinesOf([&] { EXPECT_FALSE(defaults->set("k", "v")); });
    EXPECT_EQ(written.size(), 1u);
    EXPECT_EQ(defaults->string("k"), "v");
    EXPECT_EQ(fileIdentity(file), before);
    EXPECT_EQ(entriesIn(folder.path()), entries);
  }
}

// Lists of other writers are read, XML and binary alike, and never
// replaced: one that was there when the store opened, one reached through a
// link (as dotfile managers make them), one another program put there
// afterwards, or one it put over the store's own file, even when laid out as
// the store lays out its own. A missing file is no news.
TEST(UserDefaultsTest, OtherProgramsFilesAreReadAndKeptAsTheyAre) {
  TempFolder folder;
  const auto plistlibFile = folder.path() / "plistlib.bplist";
  test::oracleWrite({{plistlibFile, R"({"dict": {"count": {"int": 3}, )"
                                    R"("largest": {"int": 18446744073709551615}}})"}});
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>LumoraAPIBaseURL</key><string>https://127.0.0.1:8443</string>
<key>count</key><integer>3</integer></dict></plist>)";
  // Made by the store's own writer, so it looks exactly like a file the store would write; it must
  // still be left alone.
  PropertyListDictionary laidOutAsOurs;
  laidOutAsOurs.set("count", 3);
  laidOutAsOurs.set("other", "kept");

  // BeforeOpening is a file present at open; LinkedBeforeOpening is the store's name as a link to
  // a file elsewhere; AfterOpening is written only after open; OverItsOwnFile is the store writing
  // first and another program then overwriting it.
  enum class Made { BeforeOpening, LinkedBeforeOpening, AfterOpening, OverItsOwnFile };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Made made;
    std::vector<std::pair<const char*, PropertyListValue>> read;
  } cases[] = {
      {"XML",
       {xml.begin(), xml.end()},
       Made::BeforeOpening,
       {{"LumoraAPIBaseURL", "https://127.0.0.1:8443"}, {"count", 3}}},
      {"plistlib, unsigned",
       test::readFile(plistlibFile),
       Made::BeforeOpening,
       {{"count", 3}, {"largest", std::numeric_limits<uint64_t>::max()}}},
      {"linked, laid out as ours",
       *property_list::writeBinary(laidOutAsOurs),
       Made::LinkedBeforeOpening,
       {{"count", 3}, {"other", "kept"}}},
      {"linked XML",
       {xml.begin(), xml.end()},
       Made::LinkedBeforeOpening,
       {{"LumoraAPIBaseURL", "https://127.0.0.1:8443"}, {"count", 3}}},
      {"made after the store opened",
       *property_list::writeBinary(laidOutAsOurs),
       Made::AfterOpening,
       {}},
      {"put over the store's own file",
       *property_list::writeBinary(laidOutAsOurs),
       Made::OverItsOwnFile,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder config;
    const auto file = config.path() / UserDefaults::kFileName;
    if (c.made == Made::BeforeOpening) test::writeFile(file, c.bytes);
    TempFolder dotfiles;
    if (c.made == Made::LinkedBeforeOpening) {
      test::writeFile(dotfiles.path() / "defaults.plist", c.bytes);
      fs::create_symlink(dotfiles.path() / "defaults.plist", file);
    }
    std::optional<UserDefaults> defaults;
    // Opening reads the foreign file without logging anything.
    EXPECT_TRUE(logLinesOf([&] { defaults.emplace(file); }).empty());
    if (c.made == Made::OverItsOwnFile) {
      // The store writes its own file first, so the overwrite below replaces a file the store
      // made.
      ASSERT_TRUE(defaults->set("count", 1));
    }
    if (c.made == Made::AfterOpening || c.made == Made::OverItsOwnFile) {
      test::writeFile(file, c.bytes);
    }
    // The two after-opening cases have nothing to read: their file was not there when the store
    // opened.
    for (const auto& [key, value] : c.read)
      EXPECT_EQ(defaults->object(key), value) << key;

    // Each set that would replace a foreign file returns false and logs one line.
    EXPECT_EQ(logLinesOf([&] { EXPECT_FALSE(defaults->set("count", 4)); }).size(), 1u);
    EXPECT_EQ(defaults->integer("count"), 4);
    // The file's bytes stay exactly as the other writer left them.
    EXPECT_EQ(test::readFile(file), c.bytes);
    // The config folder holds only the file or link, with no temporary beside it.
    EXPECT_EQ(entriesIn(config.path()), 1u);
    // A link stays a link and is not replaced by a plain file.
    EXPECT_EQ(fs::is_symlink(file), c.made == Made::LinkedBeforeOpening);
  }

  // Opening a path that does not exist logs nothing.
  EXPECT_TRUE(logLinesOf([&] { UserDefaults(folder.path() / "missing.plist"); }).empty());
}

TEST(UserDefaultsTest, AFailedWriteKeepsTheValueInMemoryAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  UserDefaults defaults(file);
  // A folder where the file should go, put there after the store opened.
  fs::create_directories(file / "blocker");
  // Silences the expected failure line.
  common::Log::setSink([](common::LoggingLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(defaults.set("k", "v"));
  common::Log::setSink({});
  EXPECT_EQ(defaults.string("k"), "v");
  // Only the blocking folder at the file's name remains; the write left no temporary file in the
  // folder.
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// What is read bounds what is written, so that the next start never
// ignores the file: a list right at the cap is written and read, one byte
// more is kept in memory only.
TEST(UserDefaultsTest, NothingIsWrittenThatTheNextStartWouldNotRead) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  std::string notes(UserDefaults::kMaxBytes - 100, 'n');
  PropertyListDictionary probe;
  probe.set("notes", notes);
  // Starting at kMaxBytes - 100, this adds exactly the bytes the probe list falls short by. For
  // example, a probe of kMaxBytes - 60 bytes gets 60 more 'n', so the written list is exactly
  // kMaxBytes.
  notes.append(UserDefaults::kMaxBytes - property_list::writeBinary(probe)->size(), 'n');

  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.set("notes", notes));
  // A list right at the cap is written; the next line shows that a fresh store reads it back.
  EXPECT_EQ(fs::file_size(file), UserDefaults::kMaxBytes);
  EXPECT_EQ(UserDefaults(file).string("notes"), notes);
  const auto written = test::readFile(file);
  // Any new key pushes the list past the cap, so it is not written. The set logs once and keeps
  // the value in memory.
  EXPECT_EQ(logLinesOf([&] { EXPECT_FALSE(defaults.set("more", "m")); }).size(), 1u);
  EXPECT_EQ(defaults.string("more"), "m");
  EXPECT_EQ(test::readFile(file), written);
}

TEST(UserDefaultsTest, ReadersNeverSeeAHalfWrittenFile) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  UserDefaults defaults(file);
  // A 20,000-byte value makes each write long enough for the reader to catch a partly written file
  // if one ever appeared under the name.
  defaults.set("padding", std::string(20'000, 'x'));
  std::atomic<bool> writing{true};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (writing) {
      // Reads the bytes straight from the path. A torn or empty file would fail to parse or would
      // lack a dictionary.
      auto tree = property_list::readBinary(test::readFile(file));
      if (!tree || !tree->get<PropertyListDictionary>()) ++badReads;
    }
  });
  for (int i = 0; i < 200; ++i)
    defaults.set("counter", int64_t{i});
  writing = false;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
  // The last of the 200 writes, 199, is what a fresh store reads.
  EXPECT_EQ(UserDefaults(file).integer("counter"), 199);
}

TEST(UserDefaultsTest, StandardDefaultsLiveInTheApplicationsConfigFolder) {
  TempFolder folder;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  ASSERT_TRUE(AppFolders::setApplicationId("lumora-test-app"));
  // Clears the current standard store so that the next standard() resolves its folder from the new
  // variable and application id.
  UserDefaults::replaceStandard(nullptr);
  UserDefaults::standard()->set("LumoraAPIBaseURL", "https://example.com");
  EXPECT_EQ(UserDefaults::standard()->file(),
            folder.path() / "lumora-test-app" / UserDefaults::kFileName);
  EXPECT_TRUE(fs::exists(folder.path() / "lumora-test-app" / UserDefaults::kFileName));
  // Everything changed above is put back: the standard store, the application id and the variable.
  UserDefaults::replaceStandard(nullptr);
  AppFolders::setApplicationId(AppFolders::kDefaultApplicationId);
  previous ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

// Every folder made on the way, not only the last, is the user's alone.
TEST(FileManagerTest, ApplicationSupportIsCreatedPrivateOnDemand) {
  TempFolder folder;
  // Three levels are missing, and every one of them must be made.
  const auto support = folder.path() / "local" / "share" / "app";
  FileManager manager(support);
  // false only asks and never creates; the folder does not exist yet.
  EXPECT_FALSE(manager.applicationSupportDirectory(false));
  auto url = manager.applicationSupportDirectory(true);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->isFileUrl());
  // The folder's URL path ends with a slash.
  EXPECT_EQ(url->path(), support.string() + "/");
  for (const auto& made : {support, support.parent_path(), support.parent_path().parent_path()})
    EXPECT_EQ(modeOf(made), 0700u) << made;
  // Once made, the folder is found without asking to create it.
  EXPECT_TRUE(manager.applicationSupportDirectory(false));
}

TEST(FileManagerTest, WholeFilesAreWrittenPrivatelyReadAndRemoved) {
  TempFolder folder;
  FileManager manager(folder.path());
  const auto file = folder.path() / "favoriterecords.bplist";
  EXPECT_FALSE(manager.fileExists(file));
  EXPECT_FALSE(manager.contents(file));
  ASSERT_TRUE(manager.createFile(file, std::vector<uint8_t>{1, 2, 3}));
  // A second create replaces the contents entirely: {1, 2, 3} becomes {4}.
  ASSERT_TRUE(manager.createFile(file, std::vector<uint8_t>{4}));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(*manager.contents(file), std::vector<uint8_t>{4});
  EXPECT_TRUE(manager.removeItem(file));
  EXPECT_FALSE(manager.fileExists(file));
  // Removing a file that no longer exists fails.
  EXPECT_FALSE(manager.removeItem(file));
  // createFile does not make missing parent folders.
  EXPECT_FALSE(manager.createFile(folder.path() / "missing" / "file", std::vector<uint8_t>{1}));
}

TEST(FileManagerTest, TheDefaultManagerReportsAnUnreachableFolder) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  // Drops the current default manager, so the next defaultManager() resolves its folder without
  // HOME or XDG_DATA_HOME.
  FileManager::replaceDefault(nullptr);
  auto url = FileManager::defaultManager()->applicationSupportDirectory(true);
  // Dropped again, so that later tests get a manager built from the restored environment.
  FileManager::replaceDefault(nullptr);
  // The environment is restored before the checks, because a failed ASSERT returns early.
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
  if (data) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().domain, PlatformError::kPosixDomain);
}

TEST(BundleConfigurationTest, JsonAndPropertyListFilesGiveTheSameTypedKeys) {
  TempFolder folder;
  const auto json = folder.path() / "Info.json";
  test::writeFile(json, std::string(R"({"LRAAccessToken": "tok", "CFBundleVersion": 7,
      "flag": true, "nested": {"list": [1, 2.5]}, "nothing": null})"));
  const auto binary = folder.path() / "Info.bplist";
  test::oracleWrite({{binary, R"({"dict": {"LRAAccessToken": {"string": "tok"},
      "CFBundleVersion": {"int": 7}, "flag": {"bool": true},
      "nested": {"dict": {"list": {"array": [{"int": 1}, {"real": 2.5}]}}}}})"}});
  const auto xml = folder.path() / "Info.plist";
  test::writeFile(xml, std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>LRAAccessToken</key><string>tok</string>
<key>CFBundleVersion</key><integer>7</integer><key>flag</key><true/>
<key>nested</key><dict><key>list</key><array><integer>1</integer><real>2.5</real></array></dict>
</dict></plist>)"));
  // Holds the nested dictionary from the first file, so all three formats are checked to give
  // equal trees.
  std::optional<PropertyListValue> firstNested;
  for (const auto& file : {json, binary, xml}) {
    SCOPED_TRACE(file.filename().string());
    auto configuration = BundleConfiguration::load(file);
    ASSERT_TRUE(configuration) << configuration.error().description();
    EXPECT_TRUE(configuration->hasDictionary());
    EXPECT_EQ(configuration->string("LRAAccessToken"), "tok");
    // A value that is not text counts as missing text.
    EXPECT_EQ(configuration->string("CFBundleVersion"), std::nullopt);
    EXPECT_EQ(configuration->integer("CFBundleVersion"), 7);
    EXPECT_EQ(configuration->boolean("flag"), true);
    // JSON's null and a key the list lacks both read as nullptr.
    EXPECT_EQ(configuration->object("nothing"), nullptr);
    ASSERT_NE(configuration->object("nested"), nullptr);
    if (!firstNested) firstNested = *configuration->object("nested");
    EXPECT_EQ(*configuration->object("nested"), *firstNested);
  }
}

// A lock another holder keeps is given up at the deadline. A lock file its
// holder removed is never held twice: a waiter that got the old file follows
// the name to the new one and waits for that file's holder.
TEST(FileLockTest, WaitsEndAtTheDeadlineAndARemovedFileIsNeverHeldTwice) {
  using namespace std::chrono_literals;
  TempFolder folder;
  const auto path = folder.path() / "records.lock";
  // The umask can only be read by setting it; the old mask is put straight back.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  // A deadline of now means a single try with no waiting.
  std::optional<FileLock> first = FileLock::acquire(path, FileLock::Clock::now()).value();
  // The lock file is made 0644 less the umask.
  EXPECT_EQ(modeOf(path), 0644u & ~umask);
  const auto started = FileLock::Clock::now();
  const auto busy = FileLock::acquire(path, started + 200ms);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, ETIMEDOUT);
  EXPECT_GE(FileLock::Clock::now() - started, 200ms);

  // This waiter opens the old file and blocks on its lock.
  auto waiter = std::async(std::launch::async, [&] {
    return FileLock::acquire(path, FileLock::Clock::now() + 60s).hasValue();
  });
  // Gives the waiter time to open the old file before its name is removed.
  std::this_thread::sleep_for(50ms);
  first->removeFile();
  // A new file is made under the name and locked at once, while the old one is still held.
  std::optional<FileLock> second = FileLock::acquire(path, FileLock::Clock::now()).value();
  // Releasing the old file lets the waiter lock it. It must then find that the name now leads to
  // the second file and wait for that file's holder instead.
  first.reset();
  // 300 ms later the waiter is still waiting behind the second lock.
  EXPECT_EQ(waiter.wait_for(300ms), std::future_status::timeout);
  second.reset();
  // Releasing the second lock ends the wait with the lock held.
  EXPECT_TRUE(waiter.get());
}

// The entries in folder whose names start with the aside prefix of records.lock.
std::vector<fs::path> asidesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("records.lock.unusable-"))
      found.push_back(entry.path());
  return found;
}

// flock needs no write access: the user's own read-only lock file locks, in
// place, and keeps out a second holder.
TEST(FileLockTest, ALockFileWithoutWriteAccessStillLocks) {
  TempFolder folder;
  const auto path = folder.path() / "records.lock";
  // An empty lock file that its owner may only read.
  test::writeFile(path, std::string());
  ::chmod(path.c_str(), 0400);
  EXPECT_TRUE(test::runAsPlainUser(folder.path(), [&] {
    const auto before = fileIdentity(path);
    auto held = FileLock::acquire(path, FileLock::Clock::now());
    ASSERT_TRUE(held) << held.error().description();
    // setAside yields nothing: the file was locked in place, not moved.
    EXPECT_FALSE(held->setAside());
    EXPECT_EQ(fileIdentity(path), before);
    // The same process opens the file a second time; that second attempt still finds it locked and
    // gives up at the deadline.
    const auto second = FileLock::acquire(path, FileLock::Clock::now());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, ETIMEDOUT);
  }));
}

// A process of kPlainUser holding the lock on `path` until released or gone.
class PlainUserHolder {
 public:
  // Uses two pipes. Through held, the child tells the parent it has the lock. Through release_,
  // the parent ends the child by closing the write end, which makes the child's blocked read
  // return.
  explicit PlainUserHolder(const fs::path& path) {
    int held[2];
    // If either pipe fails, pid_ stays -1, holding() is false and release() returns -1.
    if (::pipe(held) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      char signal = 0;
      // The group is set before the user: after giving up root, the process can no longer change
      // its group.
      if (::setgid(test::kPlainUser) != 0 || ::setuid(test::kPlainUser) != 0) ::_exit(2);
      const auto lock = FileLock::acquire(path, FileLock::Clock::now());
      // The child exits 0 only if it got the lock, told the parent and then saw the release.
      const bool told = lock && ::write(held[1], "l", 1) == 1;
      ::_exit(told && ::read(release_[0], &signal, 1) >= 0 ? 0 : 1);
    }
    ::close(release_[0]);
    ::close(held[1]);
    char signal = 0;
    // Blocks until the child writes. A child that exits first closes its end, the read returns 0
    // and holding_ stays false.
    holding_ = pid_ > 0 && ::read(held[0], &signal, 1) == 1;
    ::close(held[0]);
  }
  ~PlainUserHolder() { release(); }
  bool holding() const { return holding_; }
  // The holder's exit status once it let go.
  int release() {
    if (pid_ <= 0) return -1;
    ::close(release_[1]);
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    // The raw waitpid status: 0 means the child exited normally with code 0.
    return status;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool holding_ = false;
};

// A lock file that can be opened is used whoever owns it: its holder keeps
// the lock, and a waiter gives up at the deadline without moving the file.
TEST(FileLockTest, AnotherUsersLockFileIsUsedNotSetAside) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  using namespace std::chrono_literals;
  TempFolder folder;
  const auto path = folder.path() / "records.lock";
  test::writeFile(path, std::string());
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // The file belongs to the plain user but stays readable by others, and the folder is opened up
  // so that the holder can reach it.
  ASSERT_EQ(::lchown(path.c_str(), test::kPlainUser, test::kPlainUser), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const auto before = fileIdentity(path);
  {
    PlainUserHolder holder(path);
    ASSERT_TRUE(holder.holding());
    // The test's own attempt finds the plain user's lock and gives up at the deadline.
    const auto waited = FileLock::acquire(path, FileLock::Clock::now() + 100ms);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, ETIMEDOUT);
    // The file was not set aside or replaced while waiting.
    EXPECT_EQ(fileIdentity(path), before);
    EXPECT_EQ(holder.release(), 0);
  }
  auto mine = FileLock::acquire(path, FileLock::Clock::now() + 10s);
  ASSERT_TRUE(mine) << mine.error().description();
  // Once the holder has exited, the other user's file is locked in place: setAside yields nothing
  // and the file keeps its identity.
  EXPECT_FALSE(mine->setAside());
  EXPECT_EQ(fileIdentity(path), before);
  EXPECT_TRUE(asidesIn(folder.path()).empty());
}

// Whatever cannot be locked is set aside and a lock file made in its place,
// again and again; only the newest asides are kept.
TEST(FileLockTest, UnusableEntriesAreSetAsideAndTheAsidesBounded) {
  TempFolder folder;
  const auto path = folder.path() / "records.lock";
  const std::vector<std::pair<const char*, std::function<void()>>> unusable = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"folder", [&] { fs::create_directory(path); }},
      {"link", [&] { fs::create_symlink("elsewhere", path); }},
      {"file it cannot open",
       [&] {
         test::writeFile(path, std::string());
         ::chmod(path.c_str(), 0);
       }},
  };
  EXPECT_TRUE(test::runAsPlainUser(folder.path(), [&] {
    std::vector<fs::path> made;
    for (int round = 0; round < 3; ++round) {
      for (const auto& [what, make] : unusable) {
        SCOPED_TRACE(what);
        // Puts this round's unusable entry at the lock's name.
        make();
        auto held = FileLock::acquire(path, FileLock::Clock::now());
        ASSERT_TRUE(held) << held.error().description();
        ASSERT_TRUE(held->setAside());
        // The aside's path, recorded to check which asides are kept.
        made.push_back(*held->setAside());
        struct stat info {};
        // lstat, so that a link at the name would be seen as a link and not as the file it names.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // Frees the name for the next case's unusable entry.
        held->removeFile();
      }
    }
    auto kept = asidesIn(folder.path());
    std::sort(kept.begin(), kept.end());
    // Twelve asides are made (3 rounds times 4 cases); only the last kKeptAsides of them are
    // expected on disk.
    std::vector<fs::path> newest(made.end() - FileLock::kKeptAsides, made.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(kept, newest);
  }));
}

// An aside whose name cannot even be looked at (past the longest path) ends
// the attempt with that error instead of a search without end.
TEST(FileLockTest, AnAsideNameThatCannotBeUsedFailsTheLock) {
  constexpr size_t kFolderLength = 4075;  // the lock file's name still fits, an aside's not
  TempFolder folder;
  fs::path deep = folder.path();
  while (deep.string().size() + 1 + 200 < kFolderLength)
    deep /= std::string(200, 'd');
  // The loop adds 200-character parts while one more still fits, then one filler part, so deep
  // ends up exactly kFolderLength characters long.
  deep /= std::string(kFolderLength - deep.string().size() - 1, 'e');
  fs::create_directories(deep);
  const auto path = deep / "records.lock";
  // A folder at the lock's name cannot be locked, so the attempt must try to set it aside.
  ASSERT_TRUE(fs::create_directory(path));
  const auto started = FileLock::Clock::now();
  const auto held = FileLock::acquire(path, started + std::chrono::seconds(2));
  ASSERT_FALSE(held);
  // Fails well before the 2 s deadline, with the name's error, and the folder stays where it was.
  EXPECT_EQ(held.error().code, ENAMETOOLONG);
  EXPECT_LT(FileLock::Clock::now() - started, std::chrono::seconds(2));
  EXPECT_TRUE(fs::is_directory(path));
}

// A folder that refuses a missing lock file: the attempt ends at once with
// the folder's refusal, not at the deadline, and nothing is set aside.
TEST(FileLockTest, AFolderThatRefusesTheLockFileFailsTheLockAtOnce) {
  TempFolder folder;
  const auto path = folder.path() / "records.lock";
  EXPECT_TRUE(test::runAsPlainUser(folder.path(), [&] {
    // The folder allows no new entries, so the missing lock file cannot be made.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    if (::access(folder.path().c_str(), W_OK) == 0) GTEST_SKIP() << "folder modes bind no one here";
    const auto held = FileLock::acquire(path, FileLock::Clock::now() + std::chrono::seconds(2));
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().code, EACCES) << held.error().description();
    // symlink_status, so that even a dangling link at the name would count.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(asidesIn(folder.path()).empty());
  }));
}

TEST(BundleConfigurationTest, UnusableFilesAreErrorsAndNoFileMeansNoDictionary) {
  TempFolder folder;
  const auto broken = folder.path() / "broken.json";
  test::writeFile(broken, std::string("{\"a\": "));
  const auto array = folder.path() / "array.bplist";
  test::oracleWrite({{array, R"({"array": []})"}});
  // Truncated JSON, an array root and a missing file all fail to load.
  for (const auto& file : {broken, array, folder.path() / "missing.plist"}) {
    EXPECT_FALSE(BundleConfiguration::load(file)) << file;
  }
  // With nothing set, main() has no dictionary, and every key reads as missing.
  EXPECT_FALSE(BundleConfiguration::main()->hasDictionary());
  EXPECT_EQ(BundleConfiguration::main()->string("LRAAccessToken"), std::nullopt);
  PropertyListDictionary values;
  values.set("LRAAccessToken", "tok");
  BundleConfiguration::setMain(std::make_shared<BundleConfiguration>(values));
  EXPECT_EQ(BundleConfiguration::main()->string("LRAAccessToken"), "tok");
  BundleConfiguration::setMain(nullptr);
}

}  // namespace
}  // namespace lumora::host
