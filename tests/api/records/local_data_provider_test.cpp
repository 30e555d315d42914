// The record providers over real files in a temporary Application Support
// folder: the file's name, mode and content as plistlib reads it; reading it
// before the first change; histories of every ordinary shape, ours and
// plistlib's, saved and read back; unreadable files set aside and kept, a
// damaged record named by its coding path; duplicate ids; two providers on
// one file; a writer killed mid-write; interactors and notifications
// flushed on the main queue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/api/records/records_provider_interactor_native_core.hpp"
#include "lumora/platform/host/notification_center.hpp"
#include "tests/api/records/records_test_support.hpp"
#include "tests/api/values/core_answer_builder.hpp"
#include "tests/support/process_memory.hpp"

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

  // The ids a layer call names after its own name; a provider hands its
  // records to a new layer in one call, in no fixed order.
  static std::set<std::string> idsOfCall(const std::string& call) {
    std::istringstream words(call);
    std::string word;
    words >> word;
    std::set<std::string> ids;
    while (words >> word)
      ids.insert(word);
    return ids;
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
  provider.flush();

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
  favorites.flush();
  EXPECT_TRUE(std::filesystem::exists(folder() / "favoriterecords.bplist"));
}

TEST_F(LocalDataProviderTest, ReadsTheFileBeforeTheFirstChange) {
  writeHistoryFile({historyRecord(1), historyRecord(2)});
  {
    HistoryProvider provider;
    provider.add(historyRecord(3));
    provider.flush();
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
  ASSERT_EQ(layer->calls.size(), 1u);
  EXPECT_TRUE(layer->calls.front().starts_with("upsertMulti "));
  EXPECT_EQ(idsOfCall(layer->calls.front()), (std::set<std::string>{"poi.2", "poi.3", "poi.9"}));
}

TEST_F(LocalDataProviderTest, DuplicateIdsKeepTheFirstAndAreSavedOnce) {
  auto second = historyRecord(1);
  second.setIconName("other");
  writeHistoryFile({historyRecord(1), second, historyRecord(2)});
  HistoryProvider provider;
  const auto layer = registerLayer(provider);
  ASSERT_EQ(layer->calls.size(), 1u);
  EXPECT_EQ(idsOfCall(layer->calls.front()), (std::set<std::string>{"poi.1", "poi.2"}));
  EXPECT_EQ(provider.recordsMap().at("poi.1").iconName(), "history icon");
  provider.add(historyRecord(3));
  provider.flush();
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
    provider.flush();
    EXPECT_EQ(idsInFile(), std::vector<std::string>{"poi.5"}) << what;
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << what;
    EXPECT_EQ(readFile(aside.front()), bytes) << what;
  }
}

// A record in the middle of a long file that does not decode (a required
// key missing, a value of the wrong kind, a number past its field's type, a
// UID object as other writers store them) is left out and logged by its id
// and full coding path; the others load. The file stays as it is until the
// first save, which keeps it beside, byte for byte, then writes the others.
TEST_F(LocalDataProviderTest, RecordThatDoesNotDecodeIsLeftOutAndTheFileKept) {
  using lumora::host::PropertyListArray;
  using lumora::host::PropertyListDictionary;
  // A number no record holds, written in four bytes: patched into a UID.
  constexpr int64_t kUidMark = 0x12345678;
  const struct {
    std::function<void(PropertyListDictionary&)> damage;
    std::string reason;
    bool uid = false;
  } cases[] = {
      {[](auto& d) { d.erase("timestamp"); },
       "keyNotFound at Index 1500.timestamp: No value associated with key \"timestamp\"."},
      {[](auto& d) { d.set("historyType", 7); },
       "dataCorrupted at Index 1500.historyType: Cannot initialize HistoryType from invalid "
       "Int value 7"},
      {[](auto& d) {
         d.set("categories", PropertyListArray{"cafe", true});
       },
       "typeMismatch at Index 1500.categories.Index 1: Expected to decode String but found a "
       "boolean instead."},
      {[](auto& d) { d.set("serverIndex", UINT64_MAX); },
       "dataCorrupted at Index 1500.serverIndex: Parsed property list number "
       "<18446744073709551615> does not fit in the integer type."},
      {[](auto& d) { d.set("serverIndex", kUidMark); },
       "typeMismatch at Index 1500.serverIndex: Expected to decode Int but found a dictionary "
       "instead.",
       true},
  };
  std::vector<HistoryRecord> records;
  for (size_t i = 0; i < 3000; ++i)
    records.push_back(historyRecord(i));
  const auto valid = PropertyListEncoder::encodeValue(records).value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    auto tree = valid;
    c.damage(*(*tree.get<PropertyListArray>())[1500].get<PropertyListDictionary>());
    auto bytes = lumora::host::property_list::writeBinary(tree).value();
    if (c.uid) {
      const std::vector<uint8_t> mark = {0x12, 0x12, 0x34, 0x56, 0x78};
      const auto found = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
      ASSERT_NE(found, bytes.end());
      *found = 0x83;
    }
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    writeFile(historyFile(), bytes);
    test::LogCapture log(LoggerLevel::error);
    HistoryProvider provider;
    EXPECT_EQ(provider.recordsMap().size(), 2999u);
    EXPECT_FALSE(provider.recordsMap().contains("poi.1500"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines().front().starts_with(
        "error:user-records >>> Failed to initialize Data: " + c.reason + " for url: "))
        << log.lines().front();
    EXPECT_NE(log.lines().front().find(
                  " for type Array<HistoryRecord>: record [id='poi.1500'] is left out, the "
                  "others are read"),
              std::string::npos)
        << log.lines().front();
    EXPECT_TRUE(asideFiles().empty());

    provider.add(historyRecord(3000));
    EXPECT_TRUE(provider.flush());
    provider.add(historyRecord(3001));
    EXPECT_TRUE(provider.flush());
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside.front()), bytes);
    EXPECT_EQ(idsInFile().size(), 3001u);
  }
}

// Two processes start on a file past the size cap. The other one sets it
// aside and saves its record while this one still holds the file it read:
// this one then moves nothing aside (the name holds the other's new file)
// and, on its first change, keeps the other's record.
TEST_F(LocalDataProviderTest, OnlyTheFileThatWasReadIsSetAside) {
  std::filesystem::create_directories(folder());
  writeFile(historyFile(), std::string("bplist00"));
  std::filesystem::resize_file(historyFile(), RecordFile::kMaxBytes + 1);  // sparse
  RecordFile mine(lumora::host::Url::fileUrl(historyFile().string()), "Array<HistoryRecord>");
  const auto read = mine.read();
  ASSERT_TRUE(read && !*read);
  EXPECT_EQ(test::WriterProcess({folder().string(), "o.", "1", "each"}).wait(), 0);
  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(asideFiles().front()), RecordFile::kMaxBytes + 1);

  EXPECT_EQ(mine.failedToRead(read->error(), false), RecordFile::Unreadable::replaced);
  EXPECT_EQ(idsInFile(), std::vector<std::string>{"o.0"});
  EXPECT_EQ(asideFiles().size(), 1u);
  EXPECT_TRUE(mine.changedSinceSeen());
  HistoryProvider provider;
  provider.add(historyRecord(1));
  EXPECT_TRUE(provider.flush());
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"o.0", "poi.1"}));
  EXPECT_EQ(asideFiles().size(), 1u);
}

// An unreadable file found while another process holds the lock: it is
// neither moved nor replaced then, and the first save after the lock comes
// free moves it aside whole before writing.
TEST_F(LocalDataProviderTest, UnreadableFileIsKeptWhileTheLockIsBusy) {
  std::filesystem::create_directories(folder());
  const std::string garbage = "not a list";
  writeFile(historyFile(), garbage);
  std::optional<lumora::host::FileLock> held =
      lumora::host::FileLock::acquire(folder() / "historyrecords.bplist.lock",
                                      lumora::host::FileLock::Clock::now())
          .value();
  test::LogCapture log(LoggerLevel::error);
  HistoryProvider provider;
  EXPECT_TRUE(provider.recordsMap().empty());
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[1].find("Not moving the unreadable file"), std::string::npos)
      << log.lines()[1];
  EXPECT_TRUE(asideFiles().empty());
  held.reset();
  provider.add(historyRecord(5));
  EXPECT_TRUE(provider.flush());
  EXPECT_EQ(idsInFile(), std::vector<std::string>{"poi.5"});
  const auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside.front()), std::vector<uint8_t>(garbage.begin(), garbage.end()));
}

// Whatever holds the file's name, the first use returns at once without
// reading it: the entry is moved aside untouched (a link as a link, a FIFO
// as a FIFO) and the next add writes a regular file in its place. A hang
// fails after a bounded wait (a writer opening the FIFO ends a blocked read).
TEST_F(LocalDataProviderTest, SpecialEntriesAreSetAsideWithoutReading) {
  const auto valid = PropertyListEncoder::encode(std::vector{historyRecord(1)}).value();
  const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>>
      cases = {
          {"link to /dev/zero",
           [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }},
          {"FIFO", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
          {"folder", [](const auto& file) { std::filesystem::create_directory(file); }},
          {"link to a valid record file",
           [&](const auto& file) {
             writeFile(file.parent_path() / "elsewhere.bplist", valid);
             std::filesystem::create_symlink("elsewhere.bplist", file);
           }},
          {"regular file over the size limit",
           [](const auto& file) {
             writeFile(file, std::string("bplist00"));
             std::filesystem::resize_file(file, RecordFile::kMaxBytes + 1);
           }},
      };
  for (const auto& [what, make] : cases) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    make(historyFile());
    const auto kind = std::filesystem::symlink_status(historyFile()).type();
    test::LogCapture log(LoggerLevel::error);
    HistoryProvider provider;
    auto firstUse = std::async(std::launch::async, [&] { return provider.recordsMap().size(); });
    if (firstUse.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << what << ": the first use does not return";
      ::close(::open(historyFile().c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(firstUse.get(), 0u) << what;
    ASSERT_FALSE(log.lines().empty()) << what;
    EXPECT_TRUE(
        log.lines().front().starts_with("error:user-records >>> Failed to initialize Data: "))
        << what << ": " << log.lines().front();

    provider.add(historyRecord(5));
    provider.flush();
    EXPECT_EQ(idsInFile(), std::vector<std::string>{"poi.5"}) << what;
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << what;
    EXPECT_EQ(std::filesystem::symlink_status(aside.front()).type(), kind) << what;
  }
}

// An engine made while both record files are FIFOs: made at once, with
// empty layers.
TEST_F(LocalDataProviderTest, EngineStartsWhenRecordFilesAreFifos) {
  std::filesystem::create_directories(folder());
  const auto favoritesFile = folder() / "favoriterecords.bplist";
  for (const auto& file : {historyFile(), favoritesFile})
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  test::LogCapture log(LoggerLevel::error);
  const auto holder = std::make_shared<ServiceProvider>();
  auto made = std::async(std::launch::async, [&] {
    return SearchEngine::create({"token", nullptr, SearchOptions(), true, holder});
  });
  if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the engine is not made";
    for (const auto& file : {historyFile(), favoritesFile})
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
  }
  auto engine = made.get();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(holder->localHistoryProvider()->recordsMap().empty());
  EXPECT_TRUE(holder->localFavoritesProvider()->recordsMap().empty());
  EXPECT_EQ(asideFiles().size(), 1u);
}

// The peak memory of reading a record file far over the limit: it is set
// aside by its size, unread.
TEST_F(LocalDataProviderTest, OversizedFileIsSetAsideUnread) {
  std::filesystem::create_directories(folder());
  writeFile(historyFile(), std::string("bplist00"));
  std::filesystem::resize_file(historyFile(), size_t{300} << 20);  // sparse: no disk used
  if (!lumora::test::resetPeakResident()) GTEST_SKIP() << "cannot reset the peak resident size";
  const auto kib = [](const char* field) {
    return static_cast<long>(lumora::test::statusKb(field));
  };
  const long before = kib("VmRSS:");
  HistoryProvider provider;
  EXPECT_TRUE(provider.recordsMap().empty());
  EXPECT_LT(kib("VmHWM:") - before, 32L << 10);
  EXPECT_EQ(asideFiles().size(), 1u);
}

// What a provider saves, the next start reads whole: a long history (more
// values than a fixed limit of a million once let through) and a file just
// under the size cap. A save past the cap is refused with an error and keeps the
// changes in memory; the file keeps what it held.
TEST_F(LocalDataProviderTest, WhatIsSavedIsReadBack) {
  const auto reopened = [] { return HistoryProvider().recordsMap(); };
  constexpr size_t kLongHistory = 20'000;
  {
    HistoryProvider provider;
    HistoryProvider::RecordsMap records;
    for (size_t i = 0; i < kLongHistory; ++i)
      records.emplace("poi." + std::to_string(i), historyRecord(i));
    provider.setRecordsMap(std::move(records));
    provider.add(historyRecord(kLongHistory));
    EXPECT_TRUE(provider.flush());
  }
  EXPECT_EQ(reopened().size(), kLongHistory + 1);
  EXPECT_TRUE(asideFiles().empty());

  const size_t nameBytes = RecordFile::kMaxBytes / 2 - 4096;
  // Texts of different letters: the writer stores equal texts once.
  const auto big = [](size_t index, size_t bytes) {
    return historyRecord(index, "big." + std::to_string(index),
                         std::string(bytes, static_cast<char>('a' + index)));
  };
  {
    HistoryProvider provider;
    provider.deleteAll();
    provider.add(big(1, nameBytes));
    provider.add(big(2, nameBytes));
    EXPECT_TRUE(provider.flush());
    EXPECT_GT(std::filesystem::file_size(historyFile()), RecordFile::kMaxBytes - 16384);
    test::LogCapture log(LoggerLevel::error);
    provider.add(big(3, 8192));
    EXPECT_FALSE(provider.flush());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().front().find("Not saving Array<HistoryRecord>: the file would not be "
                                       "read back (larger than 64 MiB)"),
              std::string::npos)
        << log.lines().front();
    EXPECT_EQ(provider.recordsMap().size(), 3u);
  }
  const auto back = reopened();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at("big.2").name().size(), nameBytes);
  EXPECT_TRUE(asideFiles().empty());
}

// Histories of every ordinary shape, however much their records share (one
// schedule for all once stopped every save from 147 records on): each is
// saved, read whole by another process of the application, which adds a
// record and saves, then read here, changed and saved again (what is saved
// passed the reader's own check), up to a long history.
TEST_F(LocalDataProviderTest, HistoriesOfEveryShapeAreSavedAndReadBack) {
  constexpr size_t kMostRecords = test::kLongHistory;
  for (size_t shapeIndex = 0; shapeIndex < std::size(test::kHistoryShapes); ++shapeIndex) {
    const auto shape = test::kHistoryShapes[shapeIndex];
    for (const size_t count : {size_t{600}, kMostRecords}) {
      SCOPED_TRACE(std::string(test::shapeName(shape)) + ", " + std::to_string(count));
      std::filesystem::remove(historyFile());
      {
        HistoryProvider provider;
        HistoryProvider::RecordsMap records;
        for (size_t i = 0; i < count; ++i)
          records.emplace("poi." + std::to_string(i), test::shapedHistoryRecord(shape, i));
        provider.setRecordsMap(std::move(records));
        ASSERT_TRUE(provider.flush());
      }
      EXPECT_EQ(test::WriterProcess({folder().string(), "-", std::to_string(count), "shaped",
                                     std::to_string(shapeIndex)})
                    .wait(),
                0);
      HistoryProvider provider;
      ASSERT_EQ(provider.recordsMap().size(), count + 1);
      EXPECT_EQ(provider.recordsMap().at("poi." + std::to_string(count)),
                test::shapedHistoryRecord(shape, count));
      provider.deleteRecord("poi.0");
      EXPECT_TRUE(provider.flush());
      EXPECT_TRUE(asideFiles().empty());
    }
  }
}

// Records with dates far from 2001, text that is not UTF-8 or a large map,
// each added between two ordinary ones: every record is saved and another
// process (and a new provider) reads them; dates and NUL read back
// unchanged, bad bytes as U+FFFD with a warning naming the record and
// field. A date past what a reader takes, or more values than it takes of
// one record, leaves only that record out, named with why; when it was
// saved before, its saved version stays in the file, and another process
// that holds that version keeps it when it saves.
TEST_F(LocalDataProviderTest, OddRecordsNeverStopTheOthersFromBeingSaved) {
  using lumora::host::Date;
  constexpr int64_t kMicros = 1'000'000;
  const Date ordinary = historyRecord(0).timestamp();
  const std::string nul("Caf\0e", 5);
  const std::string notSaved =
      "error:user-records >>> Error during saving Array<HistoryRecord> in "
      "LumoraSearch::CodablePersistentService<Array<HistoryRecord>>: record [id='odd'] is not "
      "saved, the others are (invalidValue at Index N";
  const std::string pastDates =
      notSaved + ".timestamp: Date lies further from 2001 than a property list reader takes.)";
  const std::string pastValues = notSaved + ": More than " +
                                 std::to_string(lumora::host::property_list::kMaxElementValues) +
                                 " values, more than a property list reader takes of one element.)";
  const struct {
    const char* what;
    std::string name;
    Date timestamp;
    std::string nameRead;
    std::string logged;
    // Entries of the record's metadata map; none when 0.
    size_t dataEntries = 0;
    // Saved as an ordinary record first, then updated to the odd one.
    bool savedBefore = false;
  } cases[] = {
      {"2100", "a", Date::fromSecondsSince1970(4'102'444'800).addingSeconds(0.25), "a", ""},
      {"1900", "a", Date::fromSecondsSince1970(-2'208'988'800).addingSeconds(0.75), "a", ""},
      {"far past", "a", Date::fromMicrosecondsSinceReference(-9'000'000'000'000 * kMicros), "a",
       ""},
      {"far future", "a", Date::fromMicrosecondsSinceReference(8'999'999'999'999 * kMicros), "a",
       ""},
      {"Latin-1", "Caf\xE9", ordinary, "Caf\uFFFD",
       "warning:user-records >>> While saving Array<HistoryRecord> in "
       "LumoraSearch::CodablePersistentService<Array<HistoryRecord>>: record [id='odd'] has text "
       "at Index N.name that is not valid UTF-8, saved with U+FFFD in place of the bad bytes"},
      {"NUL", nul, ordinary, nul, ""},
      {"lone surrogate", "x\xED\xA0\x80", ordinary, "x\uFFFD\uFFFD\uFFFD", "Index N.name"},
      {"past the reader's dates", "a", Date::fromMicrosecondsSinceReference(INT64_MAX), "",
       pastDates},
      {"a map of 30,000 entries", "a", ordinary, "a", "", 30'000},
      {"a map past what a reader takes of one record", "a", ordinary, "", pastValues, 32'740},
      {"updated past the reader's dates", "a", Date::fromMicrosecondsSinceReference(INT64_MAX), "",
       pastDates, 0, true},
      {"updated to a map past what a reader takes", "a", ordinary, "", pastValues, 32'740, true},
  };
  const auto odd = [](const auto& c) {
    auto record = historyRecord(2, "odd", c.name, c.timestamp);
    if (c.dataEntries > 0) {
      auto metadata = *record.metadata();
      for (size_t i = 0; i < c.dataEntries; ++i)
        metadata.data.emplace("key " + std::to_string(i), "value " + std::to_string(i));
      record.setMetadata(std::move(metadata));
    }
    return record;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool leftOut = c.nameRead.empty();
    const auto saved = historyRecord(2, "odd");
    {
      HistoryProvider provider;
      provider.deleteAll();
      if (c.savedBefore) provider.add(saved);
      provider.flush();
      HistoryProvider other;  // another process, holding the saved version
      other.recordsMap();
      test::LogCapture log(LoggerLevel::warning);
      provider.add(historyRecord(1, "before"));
      provider.add(odd(c));
      provider.add(historyRecord(3, "after"));
      EXPECT_EQ(provider.flush(), !leftOut);
      // A repair is logged once per change, not at each later save; a
      // record left out at each save (the adds above may take more than one).
      provider.add(historyRecord(4, "later"));
      EXPECT_EQ(provider.flush(), !leftOut);
      other.add(historyRecord(5, "other"));
      EXPECT_TRUE(other.flush());
      if (c.logged.empty()) {
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
      } else {
        ASSERT_FALSE(log.lines().empty());
        for (const auto& logged : log.lines()) {
          // Records are saved in no fixed order.
          const auto line = std::regex_replace(logged, std::regex("Index \\d+"), "Index N");
          EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        }
        if (leftOut) {
          EXPECT_GE(log.lines().size(), 2u);
        } else {
          EXPECT_EQ(log.lines().size(), 1u);
        }
      }
    }
    // Another process of the application finds them.
    std::vector<std::string> expected{folder().string(), "-",     "0",     "expect",
                                      "before",          "after", "later", "other"};
    if (!leftOut || c.savedBefore) expected.push_back("odd");
    EXPECT_EQ(test::WriterProcess(expected).wait(), 0);
    const auto back = HistoryProvider().recordsMap();
    EXPECT_EQ(back.at("before"), historyRecord(1, "before"));
    EXPECT_EQ(back.at("after"), historyRecord(3, "after"));
    if (leftOut) {
      EXPECT_EQ(back.contains("odd"), c.savedBefore);
      if (c.savedBefore) {
        EXPECT_EQ(back.at("odd"), saved);
      }
    } else {
      EXPECT_EQ(back.at("odd").name(), c.nameRead);
      EXPECT_EQ(back.at("odd").timestamp(), c.timestamp);
      EXPECT_EQ(back.at("odd").metadata()->data.size(), odd(c).metadata()->data.size());
    }
    EXPECT_TRUE(asideFiles().empty());
  }
}

// Records whose id or map keys repair would make another's: each is left
// out of the file, named with why, and never saved under another id. The
// file and the next process hold only the others; deleting the odd records
// here lets every save succeed again and is not undone by what another
// process saved meanwhile.
TEST_F(LocalDataProviderTest, RepairNeverMergesRecordsOrKeys) {
  const auto withData = [](HistoryRecord record, std::vector<std::string> keys) {
    auto metadata = *record.metadata();
    for (auto& key : keys)
      metadata.data.emplace(std::move(key), "v");
    record.setMetadata(std::move(metadata));
    return record;
  };
  const std::string leftOut =
      "error:user-records >>> Error during saving Array<HistoryRecord> in "
      "LumoraSearch::CodablePersistentService<Array<HistoryRecord>>: record [id='";
  const std::string badId =
      "'] is not saved, the others are (invalidValue at Index N.id: The id is not valid UTF-8: "
      "stored, it would name another record.)";
  const std::string mergedKeys =
      "'] is not saved, the others are (invalidValue at Index N.metadata.data.a\uFFFD: Keys that "
      "differ only in bytes that are not UTF-8 would become one: a value would be lost.)";
  const struct {
    const char* what;
    std::vector<HistoryRecord> odd;
    std::set<std::string> logged;
    // The odd records that are saved.
    std::set<std::string> saved;
  } cases[] = {
      {"ids apart only in bad bytes",
       {historyRecord(2, "fav\xE9"), historyRecord(3, "fav\xE8")},
       {leftOut + "fav\\xE9" + badId, leftOut + "fav\\xE8" + badId},
       {}},
      {"an id that holds U+FFFD beside one repair would make it",
       {historyRecord(2, "fav\xE9"), historyRecord(3, "fav\uFFFD")},
       {leftOut + "fav\\xE9" + badId},
       {"fav\uFFFD"}},
      {"map keys apart only in bad bytes",
       {withData(historyRecord(2, "odd"), {"a\xE9", "a\xE8"})},
       {leftOut + "odd" + mergedKeys},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::string> kept{"before", "after"};
    kept.insert(c.saved.begin(), c.saved.end());
    HistoryProvider provider;
    provider.deleteAll();
    provider.flush();
    {
      test::LogCapture log(LoggerLevel::error);
      provider.add(historyRecord(1, "before"));
      for (const auto& record : c.odd)
        provider.add(record);
      provider.add(historyRecord(4, "after"));
      EXPECT_FALSE(provider.flush());
      std::set<std::string> lines;
      for (const auto& line : log.lines())
        lines.insert(std::regex_replace(line, std::regex("Index \\d+"), "Index N"));
      EXPECT_EQ(lines, c.logged);
    }
    EXPECT_EQ(idSetInFile(), kept);
    std::vector<std::string> expected{folder().string(), "-", "0", "expect"};
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(test::WriterProcess(expected).wait(), 0);

    {
      HistoryProvider other;  // another process saves meanwhile
      other.add(historyRecord(5, "other"));
      EXPECT_TRUE(other.flush());
    }
    kept.insert("other");
    for (const auto& record : c.odd)
      provider.deleteRecord(record.id());
    EXPECT_TRUE(provider.flush());
    std::set<std::string> held;
    for (const auto& [id, record] : provider.recordsMap())
      held.insert(id);
    for (const auto& record : c.odd)
      kept.erase(record.id());
    EXPECT_EQ(held, kept);
    EXPECT_EQ(idSetInFile(), kept);
    // After a restart every record is found by the id it was saved under.
    HistoryProvider restarted;
    for (const auto& id : kept)
      EXPECT_TRUE(restarted.recordsMap().contains(id)) << id;
    EXPECT_EQ(restarted.recordsMap().size(), kept.size());
  }
}

// A history file from another program (plistlib) with a date in 2100:
// read, and every later save succeeds, the date unchanged.
TEST_F(LocalDataProviderTest, FileWithA2100DateFromAnotherWriterLoadsAndSaves) {
  writeHistoryFile({historyRecord(1)});
  std::string spec = lumora::host::test::oracleDump(historyFile());
  const auto at = spec.find("\"timestamp\": {\"date\": \"");
  ASSERT_NE(at, std::string::npos);
  spec.replace(at + 23, 26, "2100-06-01T12:00:00.250000");
  lumora::host::test::oracleWrite({{historyFile(), spec}});
  const auto in2100 = lumora::host::Date::fromSecondsSince1970(4'115'534'400).addingSeconds(0.25);
  {
    HistoryProvider provider;
    ASSERT_EQ(provider.recordsMap().at("poi.1").timestamp(), in2100);
    provider.add(historyRecord(2));
    EXPECT_TRUE(provider.flush());
    provider.add(historyRecord(3));
    EXPECT_TRUE(provider.flush());
  }
  const auto back = HistoryProvider().recordsMap();
  EXPECT_EQ(back.size(), 3u);
  EXPECT_EQ(back.at("poi.1").timestamp(), in2100);
  EXPECT_TRUE(asideFiles().empty());
}

// What other writers store and other readers take: a NUL in a text, an
// unpaired UTF-16 surrogate, a repeated key. The file loads (NUL kept, the
// surrogate as U+FFFD, the last key standing) and is written back so.
TEST_F(LocalDataProviderTest, TextOtherReadersTakeLoadsAndIsWrittenBack) {
  auto tree =
      PropertyListEncoder::encodeValue(std::vector{historyRecord(1, "odd", "Caf\u4E02")}).value();
  auto& stored = *(*tree.get<lumora::host::PropertyListArray>())[0]
                      .get<lumora::host::PropertyListDictionary>();
  stored.set("matchingName", std::string("x\0y", 3));
  // Sorted after "name", "namf" becomes a second "name" below.
  stored.set("namf", "last name");
  auto bytes = lumora::host::property_list::writeBinary(tree).value();
  const auto patch = [&bytes](std::vector<uint8_t> from, std::vector<uint8_t> to) {
    const auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(found, bytes.end());
    std::copy(to.begin(), to.end(), found);
  };
  patch({0x54, 'n', 'a', 'm', 'f'}, {0x54, 'n', 'a', 'm', 'e'});
  patch({0x4E, 0x02}, {0xD8, 0x00});  // a high surrogate without its low one
  std::filesystem::create_directories(folder());
  writeFile(historyFile(), bytes);
  {
    HistoryProvider provider;
    const auto record = provider.recordsMap().at("odd");
    EXPECT_EQ(record.name(), "last name");
    EXPECT_EQ(record.matchingName(), std::string("x\0y", 3));
    provider.add(historyRecord(2));
    EXPECT_TRUE(provider.flush());
  }
  EXPECT_TRUE(asideFiles().empty());
  const auto back = HistoryProvider().recordsMap();
  EXPECT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at("odd").matchingName(), std::string("x\0y", 3));
  const auto dumped = lumora::host::test::oracleDump(historyFile());
  EXPECT_NE(dumped.find(R"("matchingName": {"string": "x\u0000y"})"), std::string::npos);
  EXPECT_NE(dumped.find(R"("name": {"string": "last name"})"), std::string::npos);

  // The surrogate, in a text that is read: U+FFFD.
  stored.set("namf", "unused");
  stored.set("name", "Caf\u4E02");
  bytes = lumora::host::property_list::writeBinary(tree).value();
  patch({0x4E, 0x02}, {0xDC, 0x00});  // a low surrogate alone
  writeFile(historyFile(), bytes);
  EXPECT_EQ(HistoryProvider().recordsMap().at("odd").name(), "Caf\uFFFD");
}

// A map written with setRecordsMap is saved by flush, which says true only
// once it is in the file, and by the provider's end.
TEST_F(LocalDataProviderTest, FlushSavesAMapSetWithoutSaving) {
  {
    HistoryProvider provider;
    provider.add(historyRecord(1));
    EXPECT_TRUE(provider.flush());
    auto map = provider.recordsMap();
    map.emplace("set", historyRecord(2, "set"));
    provider.setRecordsMap(std::move(map));
    EXPECT_TRUE(provider.flush());
    EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "set"}));
    provider.setRecordsMap({{"only", historyRecord(3, "only")}});
  }
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"only"}));
}

// A history another program wrote with plistlib, its records holding their
// common parts (metadata, search request, categories) as one object each,
// which plistlib writes once: a change saves it back no larger.
TEST_F(LocalDataProviderTest, HistoryOfAnotherWriterIsSavedBackNoLarger) {
  std::vector<HistoryRecord> records;
  for (size_t i = 0; i < 2000; ++i)
    records.push_back(historyRecord(i));
  writeHistoryFile(records);
  lumora::host::test::oracleWrite({{historyFile(), lumora::host::test::oracleDump(historyFile())}},
                                  true);
  const auto theirs = std::filesystem::file_size(historyFile());
  {
    HistoryProvider provider;
    provider.add(historyRecord(1));
    EXPECT_TRUE(provider.flush());
  }
  EXPECT_LE(std::filesystem::file_size(historyFile()), theirs);
  EXPECT_EQ(HistoryProvider().recordsMap().size(), 2000u);
}

// `text` with every `part` taken out.
std::string without(const std::string& text, const std::string& part) {
  std::string kept;
  kept.reserve(text.size());
  size_t from = 0;
  for (size_t at; (at = text.find(part, from)) != std::string::npos; from = at + part.size())
    kept.append(text, from, at - from);
  return kept.append(text, from);
}

// Histories plistlib wrote of records with a weekly schedule, their
// metadata one shared object or equal copies (once set aside as unreadable,
// or loaded but never saved again), or their opening times without a first
// weekday as other writers store them: each loads whole, and saves back
// after a change with nothing added to what it held.
TEST_F(LocalDataProviderTest, PlistlibHistoriesWithSharedOrEqualMetadataLoadAndSaveBack) {
  constexpr size_t kCount = 2000;
  const auto shape = test::HistoryShape::twoSharedPeriodsADay;
  const std::string firstWeekday = R"("firstWeekday": {"int": 1}, )";
  const struct {
    const char* what;
    bool shared;
    bool withoutFirstWeekday;
  } cases[] = {
      {"shared", true, false},
      {"equal copies", false, false},
      {"shared, without a first weekday", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HistoryRecord> records;
    for (size_t i = 0; i < kCount; ++i)
      records.push_back(test::shapedHistoryRecord(shape, i));
    writeHistoryFile(records);
    auto spec = lumora::host::test::oracleDump(historyFile());
    if (c.withoutFirstWeekday) spec = without(spec, firstWeekday);
    lumora::host::test::oracleWrite({{historyFile(), spec}}, c.shared);
    const auto expected = [&](size_t index) {
      auto record = test::shapedHistoryRecord(shape, index);
      if (!c.withoutFirstWeekday) return record;
      auto metadata = *record.metadata();
      auto periods = metadata.openHours->periods();
      for (auto& period : periods)
        for (auto* at : {&period.start, &period.end})
          at->calendar->firstWeekday.reset();
      metadata.openHours = OpenHours::scheduled(std::move(periods));
      record.setMetadata(std::move(metadata));
      return record;
    };
    {
      HistoryProvider provider;
      ASSERT_EQ(provider.recordsMap().size(), kCount);
      EXPECT_EQ(provider.recordsMap().at("poi.7"), expected(7));
      provider.add(expected(kCount));
      EXPECT_TRUE(provider.flush());
    }
    EXPECT_EQ(HistoryProvider().recordsMap().size(), kCount + 1);
    EXPECT_TRUE(asideFiles().empty());
    if (c.withoutFirstWeekday) {
      EXPECT_EQ(lumora::host::test::oracleDump(historyFile()).find("firstWeekday"),
                std::string::npos);
    }
  }
}

// Saves killed midway leave their temporary files; the next provider to
// open the file removes them, unless a writer holds the file's lock (its
// temporary file may be live). Nothing else in the folder is touched.
TEST_F(LocalDataProviderTest, TemporariesOfKilledSavesAreRemovedOnOpen) {
  std::filesystem::create_directories(folder());
  // Each writer is killed a little after one of its saves landed: during a
  // later one, or between two.
  for (const int delayMs : {0, 3, 7, 12}) {
    const auto before = lumora::host::fileIdentity(historyFile());
    test::WriterProcess writer({folder().string(), "k.", "0", "each"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lumora::host::fileIdentity(historyFile()) == before &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    writer.kill();
  }
  const std::vector<std::string> stale = {".historyrecords.bplist.Ab12Cd",
                                          ".historyrecords.bplist.000000"};
  const std::vector<std::string> others = {
      ".historyrecords.bplist.Ab12Cde", ".historyrecords.bplist.Ab-2Cd",
      ".favoriterecords.bplist.Ab12Cd", "historyrecords.bplist.unreadable-1", "notes"};
  for (const auto& name : stale)
    writeFile(folder() / name, std::string("half a save"));
  for (const auto& name : others)
    writeFile(folder() / name, std::string("other"));
  const auto temporaries = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      if (const auto name = entry.path().filename().string();
          name.starts_with(".historyrecords.bplist.") &&
          std::find(others.begin(), others.end(), name) == others.end())
        found.insert(name);
    return found;
  };
  const auto left = temporaries();
  ASSERT_GE(left.size(), stale.size());

  {
    const auto held = lumora::host::FileLock::acquire(folder() / "historyrecords.bplist.lock",
                                                      lumora::host::FileLock::Clock::now());
    ASSERT_TRUE(held);
    HistoryProvider provider;
    provider.recordsMap();
    EXPECT_EQ(temporaries(), left);
  }
  HistoryProvider provider;
  provider.recordsMap();
  EXPECT_TRUE(temporaries().empty());
  for (const auto& name : others)
    EXPECT_TRUE(std::filesystem::exists(folder() / name)) << name;
  // The killed writers' saves were whole.
  EXPECT_FALSE(idsInFile().empty());
}

// An add returns while another process holds the file's lock for a long
// save: the save waits on the provider's own queue, not the caller.
TEST_F(LocalDataProviderTest, AddsDoNotWaitForTheSave) {
  HistoryProvider provider;
  provider.add(historyRecord(1));
  provider.flush();
  std::optional<lumora::host::FileLock> held =
      lumora::host::FileLock::acquire(folder() / "historyrecords.bplist.lock",
                                      lumora::host::FileLock::Clock::now())
          .value();
  auto adds = std::async(std::launch::async, [&] {
    for (size_t i = 2; i <= 5; ++i)
      provider.add(historyRecord(i));
  });
  EXPECT_EQ(adds.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(idsInFile(), std::vector<std::string>{"poi.1"});
  held.reset();
  adds.get();
  provider.flush();
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2", "poi.3", "poi.4", "poi.5"}));
}

TEST_F(LocalDataProviderTest, InteractorsAndChanges) {
  writeHistoryFile({historyRecord(1)});
  HistoryProvider provider;
  const auto first = registerLayer(provider);
  std::filesystem::remove(historyFile());  // read once: the second registration must not re-read
  const auto second = registerLayer(provider);
  EXPECT_EQ(first->calls, std::vector<std::string>{"upsertMulti poi.1"});
  EXPECT_EQ(second->calls, std::vector<std::string>{"upsertMulti poi.1"});

  provider.add(historyRecord(1));  // present already: still an add
  provider.update(historyRecord(2));
  provider.deleteRecord("poi.2");
  provider.flush();
  const auto before = readFile(historyFile());
  provider.deleteRecord("missing");
  provider.flush();
  EXPECT_EQ(readFile(historyFile()), before);
  const std::vector<std::string> expected = {"upsertMulti poi.1", "upsert poi.1", "upsert poi.2",
                                             "remove poi.2"};
  EXPECT_EQ(first->calls, expected);
  EXPECT_EQ(second->calls, expected);

  provider.deleteAll();
  provider.flush();
  EXPECT_FALSE(std::filesystem::exists(historyFile()));
  EXPECT_FALSE(std::filesystem::exists(folder() / "historyrecords.bplist.lock"));
  provider.deleteAll();
  provider.flush();
  EXPECT_EQ(first->calls.back(), "clear");
  EXPECT_EQ(std::count(second->calls.begin(), second->calls.end(), "clear"), 2);

  // Writing the map tells nobody and saves nothing; a flush or the next
  // change saves all of it.
  provider.setRecordsMap({{"a", historyRecord(1, "a")}, {"b", historyRecord(2, "b")}});
  EXPECT_FALSE(std::filesystem::exists(historyFile()));
  EXPECT_TRUE(provider.flush());
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(first->calls.back(), "clear");
  provider.add(historyRecord(3));
  provider.flush();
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
  provider.flush();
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

// Two providers on one file, as two processes would have: each saves under
// the file's lock and takes in what the other saved since it last looked, so
// records added by either stay and records deleted by either stay deleted;
// the interactors learn the other's changes.
TEST_F(LocalDataProviderTest, TwoProvidersOnOneFileKeepEachOthersChanges) {
  HistoryProvider a;
  a.add(historyRecord(1));
  a.flush();
  HistoryProvider b;  // first change after a's: starts from a's file
  const auto layer = registerLayer(b);
  b.add(historyRecord(2));
  b.flush();
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2"}));
  a.add(historyRecord(3));  // a never saw b's record
  a.flush();
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.1", "poi.2", "poi.3"}));
  b.deleteRecord("poi.1");
  b.flush();
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.2", "poi.3"}));
  EXPECT_EQ(layer->calls, (std::vector<std::string>{"upsertMulti poi.1", "upsert poi.2",
                                                    "remove poi.1", "upsert poi.3"}));
  auto renamed = historyRecord(2);
  renamed.setIconName("changed by a");
  a.update(renamed);  // a learns of the deletion, b of the change
  a.flush();
  b.add(historyRecord(4));
  b.flush();
  EXPECT_EQ(idSetInFile(), (std::set<std::string>{"poi.2", "poi.3", "poi.4"}));
  EXPECT_EQ(a.recordsMap().count("poi.1"), 0u);
  EXPECT_EQ(b.recordsMap().at("poi.2").iconName(), "changed by a");
  EXPECT_EQ(layer->calls.back(), "upsert poi.2");
  // Clearing deletes what this provider knows, not what it never saw.
  b.deleteAll();
  a.add(historyRecord(5));
  b.flush();
  a.flush();
  EXPECT_EQ(idSetInFile(), std::set<std::string>{"poi.5"});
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
// first content or one of the two lists, whole. Each delay is counted once
// from the start, when the first write may still be under way, and once
// from a write that landed, however slowly a loaded machine runs the child.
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
  provider.flush();
  RecordFile file(provider.persistentService()->fileURL(), "Array<HistoryRecord>");
  ASSERT_EQ(file.path(), historyFile());
  const auto initial = readFile(historyFile());

  int killedAfterAWrite = 0;
  for (const bool fromALandedWrite : {false, true})
    for (const int delayMs : {3, 7, 15, 30, 60, 120}) {
      const auto before = lumora::host::fileIdentity(historyFile());
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (size_t n = 0; n < 100000; ++n)
          file.write(generations[n % 2]);
        ::_exit(0);
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (fromALandedWrite && lumora::host::fileIdentity(historyFile()) == before &&
             std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
