// User defaults, the file manager, the bundle configuration, the file lock
// and the folders they live in, on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/host/app_folders.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_lock.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/user_defaults.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

size_t entriesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

AppFolders::Environment environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

TEST(AppFoldersTest, FollowTheXdgRules) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* appId;
    const char* config;  // nullptr: no folders
    const char* data;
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
      {"nothing to go by", {}, "app", nullptr, nullptr},
      {"empty app id", {{"HOME", "/h"}}, "", nullptr, nullptr},
      {"dot-dot app id", {{"HOME", "/h"}}, "..", nullptr, nullptr},
      {"app id with a slash", {{"HOME", "/h"}}, "../etc", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto folders = AppFolders::resolve(c.appId, environment(c.env));
    ASSERT_EQ(folders.hasValue(), c.config != nullptr);
    if (!c.config) continue;
    EXPECT_EQ(folders->configFolder, c.config);
    EXPECT_EQ(folders->dataFolder, c.data);
  }
}

TEST(UserDefaultsTest, TypedKeysPersistInAPrivateFileThatPlistlibReads) {
  TempFolder folder;
  const auto file = folder.path() / "config" / "app" / UserDefaults::kFileName;
  {
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.set("LumoraAPIBaseURL", "https://127.0.0.1:8443"));
    EXPECT_TRUE(defaults.set("count", int64_t{3}));
    EXPECT_TRUE(defaults.set("ratio", 0.5));
    EXPECT_TRUE(defaults.set("enabled", true));
    EXPECT_TRUE(defaults.set("gone", "soon"));
    EXPECT_TRUE(defaults.remove("gone"));
  }
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file.parent_path().parent_path()), 0700u);
  EXPECT_EQ(entriesIn(file.parent_path()), 1u);  // no temporary files left
  EXPECT_EQ(test::oracleDump(file),
            R"({"dict": {"LumoraAPIBaseURL": {"string": "https://127.0.0.1:8443"}, )"
            R"("count": {"int": 3}, "enabled": {"bool": true}, "ratio": {"real": 0.5}}})");

  UserDefaults reopened(file);
  EXPECT_EQ(reopened.string("LumoraAPIBaseURL"), "https://127.0.0.1:8443");
  EXPECT_EQ(reopened.integer("count"), 3);
  EXPECT_EQ(reopened.real("count"), 3.0);
  EXPECT_EQ(reopened.real("ratio"), 0.5);
  EXPECT_EQ(reopened.boolean("enabled"), true);
  // A value of another kind reads as missing.
  EXPECT_EQ(reopened.string("count"), std::nullopt);
  EXPECT_EQ(reopened.integer("enabled"), std::nullopt);
  EXPECT_EQ(reopened.string("gone"), std::nullopt);
}

TEST(UserDefaultsTest, AnExistingLooserFileBecomesPrivate) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  test::writeFile(file, *property_list::writeBinary(PropertyListDictionary{}));
  ::chmod(file.c_str(), 0644);
  UserDefaults defaults(file);
  defaults.set("k", "v");
  EXPECT_EQ(modeOf(file), 0600u);
}

TEST(UserDefaultsTest, AnUnreadableFileIsSetAsideAndReplaced) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  test::writeFile(file, std::string("not a property list"));
  std::vector<std::string> lines;
  common::Log::setSink([&](common::LoggingLevel, const std::string&, const std::string& line) {
    lines.push_back(line);
  });
  UserDefaults defaults(file);
  common::Log::setSink({});
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(defaults.string("anything"), std::nullopt);
  EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
  EXPECT_TRUE(defaults.set("k", "v"));
  EXPECT_EQ(UserDefaults(file).string("k"), "v");
}

TEST(UserDefaultsTest, AFailedWriteKeepsTheValueInMemoryAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  UserDefaults defaults(file);
  // A non-empty folder where the file should go: the final rename fails.
  fs::create_directories(file / "blocker");
  common::Log::setSink([](common::LoggingLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(defaults.set("k", "v"));
  common::Log::setSink({});
  EXPECT_EQ(defaults.string("k"), "v");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(UserDefaultsTest, ReadersNeverSeeAHalfWrittenFile) {
  TempFolder folder;
  const auto file = folder.path() / UserDefaults::kFileName;
  UserDefaults defaults(file);
  defaults.set("padding", std::string(20'000, 'x'));
  std::atomic<bool> writing{true};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (writing) {
      auto tree = property_list::readBinary(test::readFile(file));
      if (!tree || !tree->get<PropertyListDictionary>()) ++badReads;
    }
  });
  for (int i = 0; i < 200; ++i)
    defaults.set("counter", int64_t{i});
  writing = false;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
  EXPECT_EQ(UserDefaults(file).integer("counter"), 199);
}

TEST(UserDefaultsTest, StandardDefaultsLiveInTheApplicationsConfigFolder) {
  TempFolder folder;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  ASSERT_TRUE(AppFolders::setApplicationId("lumora-test-app"));
  UserDefaults::replaceStandard(nullptr);
  UserDefaults::standard()->set("LumoraAPIBaseURL", "https://example.com");
  EXPECT_EQ(UserDefaults::standard()->file(),
            folder.path() / "lumora-test-app" / UserDefaults::kFileName);
  EXPECT_TRUE(fs::exists(folder.path() / "lumora-test-app" / UserDefaults::kFileName));
  UserDefaults::replaceStandard(nullptr);
  AppFolders::setApplicationId(AppFolders::kDefaultApplicationId);
  previous ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

// Every folder made on the way, not only the last, is the user's alone.
TEST(FileManagerTest, ApplicationSupportIsCreatedPrivateOnDemand) {
  TempFolder folder;
  const auto support = folder.path() / "local" / "share" / "app";
  FileManager manager(support);
  EXPECT_FALSE(manager.applicationSupportDirectory(false));
  auto url = manager.applicationSupportDirectory(true);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->isFileUrl());
  EXPECT_EQ(url->path(), support.string() + "/");
  for (const auto& made : {support, support.parent_path(), support.parent_path().parent_path()})
    EXPECT_EQ(modeOf(made), 0700u) << made;
  EXPECT_TRUE(manager.applicationSupportDirectory(false));
}

TEST(FileManagerTest, WholeFilesAreWrittenPrivatelyReadAndRemoved) {
  TempFolder folder;
  FileManager manager(folder.path());
  const auto file = folder.path() / "favoriterecords.bplist";
  EXPECT_FALSE(manager.fileExists(file));
  EXPECT_FALSE(manager.contents(file));
  ASSERT_TRUE(manager.createFile(file, std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(manager.createFile(file, std::vector<uint8_t>{4}));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(*manager.contents(file), std::vector<uint8_t>{4});
  EXPECT_TRUE(manager.removeItem(file));
  EXPECT_FALSE(manager.fileExists(file));
  EXPECT_FALSE(manager.removeItem(file));
  EXPECT_FALSE(manager.createFile(folder.path() / "missing" / "file", std::vector<uint8_t>{1}));
}

TEST(FileManagerTest, TheDefaultManagerReportsAnUnreachableFolder) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  FileManager::replaceDefault(nullptr);
  auto url = FileManager::defaultManager()->applicationSupportDirectory(true);
  FileManager::replaceDefault(nullptr);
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
  std::optional<FileLock> first = FileLock::acquire(path, FileLock::Clock::now()).value();
  EXPECT_EQ(modeOf(path), 0600u);
  const auto started = FileLock::Clock::now();
  const auto busy = FileLock::acquire(path, started + 200ms);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, ETIMEDOUT);
  EXPECT_GE(FileLock::Clock::now() - started, 200ms);

  auto waiter = std::async(std::launch::async, [&] {
    return FileLock::acquire(path, FileLock::Clock::now() + 60s).hasValue();
  });
  std::this_thread::sleep_for(50ms);
  first->removeFile();
  std::optional<FileLock> second = FileLock::acquire(path, FileLock::Clock::now()).value();
  first.reset();
  EXPECT_EQ(waiter.wait_for(300ms), std::future_status::timeout);
  second.reset();
  EXPECT_TRUE(waiter.get());
}

TEST(BundleConfigurationTest, UnusableFilesAreErrorsAndNoFileMeansNoDictionary) {
  TempFolder folder;
  const auto broken = folder.path() / "broken.json";
  test::writeFile(broken, std::string("{\"a\": "));
  const auto array = folder.path() / "array.bplist";
  test::oracleWrite({{array, R"({"array": []})"}});
  for (const auto& file : {broken, array, folder.path() / "missing.plist"}) {
    EXPECT_FALSE(BundleConfiguration::load(file)) << file;
  }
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
