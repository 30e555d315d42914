// The record providers over real files in a temporary Application Support
// folder: the file's name, mode and content as plistlib reads it; reading it
// before the first change; unreadable files set aside and kept; duplicate
// ids; two providers on one file; a writer killed mid-write; interactors and
// notifications flushed on the main queue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "api/records/local_data_provider.hpp"
#include "api/records/records_provider_interactor_native_core.hpp"
#include "platform/host/notification_center.hpp"
#include "tests/api/records/records_test_support.hpp"
#include "tests/api/values/core_answer_builder.hpp"

namespace LumoraSearch {
namespace {

using lumora::host::PropertyListDecoder;
using lumora::host::PropertyListEncoder;
using lumora::host::test::readFile;
using lumora::host::test::writeFile;
using test::historyRecord;
using HistoryProvider = LocalDataProvider<HistoryRecord>;
using FavoritesProvider = LocalDataProvider<FavoriteRecord>;

class LocalDataProviderTest : public test::RecordsFixture {
 protected:
  std::filesystem::path historyFile() const { return folder() / "historyrecords.bplist"; }

  // The ids in the history file, in file order.
  std::vector<std::string> idsInFile() const {
    const auto records =
        PropertyListDecoder::decode<std::vector<HistoryRecord>>(readFile(historyFile())).value();
    std::vector<std::string> ids;
    for (const auto& record : records)
      ids.push_back(record.id());
    return ids;
  }
  std::set<std::string> idSetInFile() const {
    const auto ids = idsInFile();
    return {ids.begin(), ids.end()};
  }

  void writeHistoryFile(const std::vector<HistoryRecord>& records) {
    std::filesystem::create_directories(folder());
    writeFile(historyFile(), PropertyListEncoder::encode(records).value());
  }

  std::vector<std::filesystem::path> asideFiles() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      if (entry.path().filename().string().starts_with("historyrecords.bplist.unreadable-"))
        found.push_back(entry.path());
    return found;
  }

  std::shared_ptr<test::RecordingLayer> registerLayer(HistoryProvider& provider) {
    auto layer = std::make_shared<test::RecordingLayer>();
    provider.registerProviderInteractor(std::make_shared<RecordsProviderInteractorNativeCore>(
        provider.providerIdentifier(), layer));
    return layer;
  }

  // Counts posts of the history notification and the threads they ran on.
  struct NotificationCounter {
    NotificationCounter() {
      token = lumora::host::NotificationCenter::defaultCenter()->addObserver(
          HistoryProvider::updateNotificationName(), [this](const lumora::host::Notification&) {
            ++count;
            thread = std::this_thread::get_id();
          });
    }
    ~NotificationCounter() {
      lumora::host::NotificationCenter::defaultCenter()->removeObserver(token);
    }
    lumora::host::NotificationCenter::Token token;
    int count = 0;
    std::thread::id thread;
  };
};

TEST_F(LocalDataProviderTest, NamesFileModeAndContent) {
  EXPECT_EQ(HistoryProvider::providerIdentifierOfType(),
            "com.lumora.search.localProvider.HistoryRecord");
  EXPECT_EQ(FavoritesProvider::updateNotificationName(),
            "com.lumora.search.localProvider.FavoriteRecord-UpdateNotification");
  EXPECT_EQ(FavoritesProvider::recordFileName(), "favoriterecords.bplist");

  HistoryProvider provider;
  EXPECT_FALSE(std::filesystem::exists(historyFile()));
  provider.add(historyRecord(1));
  provider.add(historyRecord(2));

  struct stat file {
  }, folderInfo{};
  ASSERT_EQ(::stat(historyFile().c_str(), &file), 0);
  ASSERT_EQ(::stat(folder().c_str(), &folderInfo), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

  const auto tree = nlohmann::json::parse(lumora::host::test::oracleDump(historyFile()));
  ASSERT_EQ(tree["array"].size(), 2u);
  std::set<std::string> ids;
  for (const auto& record : tree["array"]) {
    ids.insert(record["dict"]["id"]["string"].get<std::string>());
    EXPECT_EQ(record["dict"]["iconName"]["string"], "history icon");
    EXPECT_EQ(record["dict"]["searchRequest"]["dict"]["query"]["string"], "caf");
    EXPECT_EQ(record["dict"].size(), 15u);  // all but estimatedTime and additionalTokens
  }
  EXPECT_EQ(ids, (std::set<std::string>{"poi.1", "poi.2"}));

  FavoritesProvider favorites;
  favorites.add(test::favoriteRecord("f", "Fav"));
  EXPECT_TRUE(std::filesystem::exists(folder() / "favoriterecords.bplist"));
}

TEST_F(LocalDataProviderTest, ReadsTheFileBeforeTheFirstChange) {
  writeHistoryFile({historyRecord(1), historyRecord(2)});
  {
    HistoryProvider provider;
    provider.add(historyRecord(3));
    EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2", "poi.3"}));
  }
  for (const auto& firstUse : std::vector<std::function<void(HistoryProvider&)>>{
           [](auto& p) { p.deleteRecord("poi.1"); }, [](auto& p) { p.update(historyRecord(9)); },
           [](auto& p) { EXPECT_EQ(p.recordsMap().size(), 3u); }}) {
    HistoryProvider provider;
    firstUse(provider);
    EXPECT_TRUE(provider.didLoadInitialData());
  }
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.2", "poi.3", "poi.9"}));
  HistoryProvider provider;
  const auto layer = registerLayer(provider);
  EXPECT_EQ(layer->calls.size(), 3u);
}

TEST_F(LocalDataProviderTest, DuplicateIdsKeepTheFirstAndAreSavedOnce) {
  auto second = historyRecord(1);
  second.setIconName("other");
  writeHistoryFile({historyRecord(1), second, historyRecord(2)});
  HistoryProvider provider;
  const auto layer = registerLayer(provider);
  EXPECT_EQ(layer->calls.size(), 2u);
  EXPECT_EQ(provider.recordsMap().at("poi.1").iconName(), "history icon");
  provider.add(historyRecord(3));
  EXPECT_EQ(idsInFile().size(), 3u);
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2", "poi.3"}));
}

// Unreadable content of every sort: the provider starts empty, the content
// is moved aside untouched, and the next add writes a new file beside it.
TEST_F(LocalDataProviderTest, UnreadableFilesAreSetAsideAndKept) {
  const auto valid =
      PropertyListEncoder::encode(std::vector{historyRecord(1), historyRecord(2)}).value();
  auto badType = PropertyListEncoder::encodeValue(std::vector{historyRecord(1)}).value();
  (*badType.get<lumora::host::PropertyListArray>())[0]
      .get<lumora::host::PropertyListDictionary>()
      ->set("historyType", 7);
  auto wrongKind = PropertyListEncoder::encodeValue(std::vector{historyRecord(1)}).value();
  (*wrongKind.get<lumora::host::PropertyListArray>())[0]
      .get<lumora::host::PropertyListDictionary>()
      ->set("name", 12);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"garbage", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 's', 't'}},
      {"truncated",
       std::vector<uint8_t>{valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)}},
      {"empty file", std::vector<uint8_t>{}},
      {"root is a record, not a list", PropertyListEncoder::encode(historyRecord(1)).value()},
      {"historyType 7", lumora::host::property_list::writeBinary(badType).value()},
      {"name is a number", lumora::host::property_list::writeBinary(wrongKind).value()},
  };
  for (const auto& [what, bytes] : cases) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    writeFile(historyFile(), bytes);
    test::LogCapture log(LoggerLevel::error);
    HistoryProvider provider;
    const auto layer = registerLayer(provider);
    EXPECT_TRUE(layer->calls.empty()) << what;
    ASSERT_FALSE(log.lines().empty()) << what;
    EXPECT_TRUE(
        log.lines().front().starts_with("error:user-records >>> Failed to initialize Data: "))
        << what << ": " << log.lines().front();
    EXPECT_NE(log.lines().front().find(" for type Array<HistoryRecord>"), std::string::npos);

    provider.add(historyRecord(5));
    EXPECT_EQ(idsInFile(), std::vector<std::string>{"poi.5"}) << what;
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << what;
    EXPECT_EQ(readFile(aside.front()), bytes) << what;
  }
}

TEST_F(LocalDataProviderTest, InteractorsAndChanges) {
  writeHistoryFile({historyRecord(1)});
  HistoryProvider provider;
  const auto first = registerLayer(provider);
  std::filesystem::remove(historyFile());  // read once: the second registration must not re-read
  const auto second = registerLayer(provider);
  EXPECT_EQ(first->calls, std::vector<std::string>{"upsert poi.1"});
  EXPECT_EQ(second->calls, std::vector<std::string>{"upsert poi.1"});

  provider.add(historyRecord(1));  // present already: still an add
  provider.update(historyRecord(2));
  provider.deleteRecord("poi.2");
  const auto before = readFile(historyFile());
  provider.deleteRecord("missing");
  EXPECT_EQ(readFile(historyFile()), before);
  const std::vector<std::string> expected = {"upsert poi.1", "upsert poi.1", "upsert poi.2",
                                             "remove poi.2"};
  EXPECT_EQ(first->calls, expected);
  EXPECT_EQ(second->calls, expected);

  provider.deleteAll();
  EXPECT_FALSE(std::filesystem::exists(historyFile()));
  provider.deleteAll();
  EXPECT_EQ(first->calls.back(), "clear");
  EXPECT_EQ(std::count(second->calls.begin(), second->calls.end(), "clear"), 2);

  // Writing the map tells nobody; the next change saves all of it.
  provider.setRecordsMap({{"a", historyRecord(1, "a")}, {"b", historyRecord(2, "b")}});
  EXPECT_FALSE(std::filesystem::exists(historyFile()));
  EXPECT_EQ(first->calls.back(), "clear");
  provider.add(historyRecord(3));
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"a", "b", "poi.3"}));
}

TEST_F(LocalDataProviderTest, NotificationsAreCoalescedAndPostedOnTheMainQueue) {
  NotificationCounter heard;
  HistoryProvider provider;
  provider.add(historyRecord(1));
  provider.add(historyRecord(2));
  provider.add(historyRecord(3));
  EXPECT_EQ(heard.count, 0);
  EXPECT_EQ(provider.recordsMap().size(), 3u);
  EXPECT_EQ(idsInFile().size(), 3u);
  std::thread::id mainThread;
  std::thread([&] {
    mainThread = std::this_thread::get_id();
    mainQueue_->drain();
  }).join();
  EXPECT_EQ(heard.count, 1);
  EXPECT_EQ(heard.thread, mainThread);

  provider.deleteRecord("missing");
  mainQueue_->drain();
  EXPECT_EQ(heard.count, 1);
  provider.deleteAll();
  provider.deleteAll();
  mainQueue_->drain();
  EXPECT_EQ(heard.count, 2);
}

TEST_F(LocalDataProviderTest, AddsAreLoggedAtDebugWithTheWholeRecord) {
  HistoryProvider provider;
  test::LogCapture log(LoggerLevel::debug);
  provider.add(historyRecord(1));
  provider.update(historyRecord(1));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines().front().starts_with(
      "debug:user-records >>> New record [id='poi.1'] in LocalDataProvider<HistoryRecord>. "
      "Whole record: "));
  EXPECT_NE(log.lines().front().find("\n  query: \"caf\""), std::string::npos)
      << log.lines().front();
}

TEST_F(LocalDataProviderTest, ResolvesByIdBeforeReturning) {
  const auto converted = test::convert(test::coreResponse({test::fullCoreResult(4)}));
  const auto suggestion =
      std::dynamic_pointer_cast<SearchResultSuggestion>(converted.suggestions.front());
  ASSERT_TRUE(suggestion);
  HistoryProvider provider;
  for (const bool present : {false, true}) {
    if (present) provider.add(historyRecord(4));
    bool called = false;
    provider.resolve(suggestion, [&](std::shared_ptr<SearchResult> result) {
      called = true;
      EXPECT_EQ(result != nullptr, present);
      if (result) {
        EXPECT_EQ(dynamic_cast<const HistoryRecord&>(*result), historyRecord(4));
      }
    });
    EXPECT_TRUE(called);
  }
}

// Each provider reads the file before its first change and rewrites it whole:
// the file always holds one provider's whole list, never a mix or a torn one.
TEST_F(LocalDataProviderTest, TwoProvidersOnOneFile) {
  HistoryProvider a;
  a.add(historyRecord(1));
  HistoryProvider b;  // first change after a's: starts from a's file
  b.add(historyRecord(2));
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2"}));
  a.add(historyRecord(3));  // a never saw b's record: last writer wins, whole
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.3"}));
  b.deleteRecord("poi.1");
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.2"}));
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(LocalDataProviderTest, NoApplicationSupportKeepsRecordsInMemory) {
  writeFile(temp_.path() / "plain", std::string("x"));
  lumora::host::FileManager::replaceDefault(
      std::make_shared<lumora::host::FileManager>(temp_.path() / "plain" / "support"));
  test::LogCapture log(LoggerLevel::error);
  HistoryProvider provider;
  EXPECT_FALSE(provider.persistentService());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines().front().starts_with(
      "error:user-records >>> Failed to access 'Application Support' folder: "));
  NotificationCounter heard;
  const auto layer = registerLayer(provider);
  provider.add(historyRecord(1));
  mainQueue_->drain();
  EXPECT_EQ(layer->calls, std::vector<std::string>{"upsert poi.1"});
  EXPECT_EQ(heard.count, 1);
  EXPECT_EQ(provider.recordsMap().size(), 1u);
}

// A child process rewrites a large history file over and over, alternating
// two lists, and is killed at some point of a write: the file holds the
// first content or one of the two lists, whole.
TEST_F(LocalDataProviderTest, WriterKilledMidWriteLeavesAWholeFile) {
  constexpr size_t kRecords = 1000;
  std::vector<HistoryRecord> records;
  for (size_t i = 0; i < kRecords; ++i)
    records.push_back(historyRecord(i));
  std::vector<std::vector<uint8_t>> generations;
  for (const char* mark : {"even", "odd"}) {
    for (auto& record : records)
      record.setCategories(std::vector<std::string>{mark});
    generations.push_back(PropertyListEncoder::encode(records).value());
  }
  HistoryProvider provider;
  provider.add(records.front());
  const RecordFile file = provider.persistentService()->file();
  ASSERT_EQ(file.path(), historyFile());
  const auto initial = readFile(historyFile());

  int killedAfterAWrite = 0;
  for (const int delayMs : {3, 7, 15, 30, 60, 120}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (size_t n = 0; n < 100000; ++n)
        file.write(generations[n % 2]);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";

    const auto bytes = readFile(historyFile());
    if (bytes == initial) continue;  // killed before its first write finished
    ++killedAfterAWrite;
    EXPECT_TRUE(bytes == generations[0] || bytes == generations[1])
        << "torn file after " << delayMs << " ms";
  }
  EXPECT_GT(killedAfterAWrite, 0);
}

}  // namespace
}  // namespace LumoraSearch
