// The application's records of one type (favorites, history): kept by id in
// memory and in the type's record file, mirrored into the core layers of
// every engine linked to the provider, announced by a notification flushed
// on the main queue after each change.
//
// The file is read before the first use of the records, whatever that use
// is, so a change never drops records that only sat in the file. `add`,
// `update`, `deleteRecord` and `deleteAll` queue a save; `setRecordsMap` does
// not, and `flush`, the provider's destruction and the process's exit save
// whatever is not yet in the file, its changes included. Saves run in order
// on the provider's own queue, so the caller never waits for the disk;
// `flush` waits for them.
//
// Each record is encoded on its own: one that cannot be stored as it is (a
// date further than 9e12 seconds from 2001, more values or deeper nesting
// than a reader takes of one record, an id that is not valid UTF-8, keys of
// one map that differ only in such bytes) is left out of the file and
// logged, naming it and why, and the others are saved; it stays to be
// saved, and `flush` says false. Other text that is not valid UTF-8 is
// saved with U+FFFD in place of each bad byte, logged once per change as a
// warning naming the record and the field; the record in memory keeps its
// text until the file is read again.
//
// Processes sharing the file save under its lock, each one taking in what
// the others saved since it last looked: records another process added or
// changed are kept, the ones it deleted stay deleted. A save waits for the
// lock `RecordFile::kLockWait` at most, so a stopped process never hangs
// the others: without it, changes stay in memory.
//
// A mutex guards the map and the interactors, so the provider may be used
// from several threads; interactors and completions are called in change
// order, completions outside the lock.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/records/codable_persistent_service.hpp"
#include "lumora/api/values/indexable_data_provider.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"
#include "lumora/platform/host/notification_queue.hpp"
#include "lumora/platform/host/standard_coding.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

namespace LumoraSearch {

// The text of the debug line of a new record.
std::string describeNewRecord(const std::string& id, const std::string& providerText,
                              const std::string& recordDump);

// Stores whose saves run on a queue of their own: those alive when the
// process exits finish their saves first, all of them by one deadline.
class SavedAtExit {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~SavedAtExit() = default;
  // Returns once every change made before the call is saved or failed to,
  // a wait for the file's lock ending by `deadline`: true when all of them
  // are in the file.
  virtual bool flushBy(Clock::time_point deadline) = 0;

 protected:
  void watchExit();
  // Before the store goes.
  void unwatchExit();
};

// `Record` is a plain value implementing SearchResult and IndexableRecord,
// with a stored form, `static constexpr const char* kTypeName` and a
// `dump()` text of its fields.
template <typename Record>
class LocalDataProvider final : public IndexableDataProvider, private SavedAtExit {
 public:
  using RecordsMap = std::unordered_map<std::string, Record>;
  using PersistentService = CodablePersistentService<std::vector<Record>>;

  // "com.lumora.search.localProvider." + the record type's name.
  static std::string providerIdentifierOfType() {
    return std::string("com.lumora.search.localProvider.") + Record::kTypeName;
  }
  static std::string updateNotificationName() {
    return providerIdentifierOfType() + "-UpdateNotification";
  }
  // The record type's name in lower case, followed by "s.bplist".
  static std::string recordFileName() {
    std::string name = Record::kTypeName;
    for (auto& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name + "s.bplist";
  }

  // The file is not read here.
  LocalDataProvider()
      : persistentService_(PersistentService::create(
            recordFileName(), std::string("Array<") + Record::kTypeName + ">")) {
    if (!persistentService_) return;
    saves_ = lumora::host::DispatchQueue::makeSerial(std::string("LocalDataProvider<") +
                                                     Record::kTypeName + "> saves");
    watchExit();
  }
  ~LocalDataProvider() override {
    if (!saves_) return;
    unwatchExit();
    flush();
  }
  LocalDataProvider(const LocalDataProvider&) = delete;
  LocalDataProvider& operator=(const LocalDataProvider&) = delete;

  std::string providerIdentifier() const override { return providerIdentifierOfType(); }

  RecordsMap recordsMap() {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    RecordsMap map;
    for (const auto& [id, record] : records_)
      map.emplace(id, *record);
    return map;
  }
  // Replaces the map and does nothing else: no save, notification or
  // interactor call. The next save, or `flush`, stores the whole map.
  void setRecordsMap(RecordsMap map) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    for (const auto& [id, record] : records_)
      if (!map.contains(id)) unsaved_[id] = true;
    records_.clear();
    for (auto& [id, record] : map) {
      unsaved_[id] = false;
      records_.emplace(id, std::make_shared<const Record>(std::move(record)));
    }
  }
  const std::optional<PersistentService>& persistentService() const { return persistentService_; }
  bool didLoadInitialData() const {
    lumora::common::MutexLock lock(mutex_);
    return didLoadInitialData_;
  }

  // Saves what is not yet in the file (a map set included) and waits until
  // every change made so far is saved, or failed to be (the file's lock not
  // free within `RecordFile::kLockWait`, say); for an application about to
  // be suspended. True only when the file holds what the provider holds;
  // false when changes are still only in memory (logged): the next change
  // or flush tries to save them again.
  bool flush() { return flushBy(Clock::now() + RecordFile::kLockWait); }

  bool flushBy(Clock::time_point deadline) override {
    if (!saves_ || saves_->isCurrent()) return false;
    {
      lumora::common::MutexLock lock(mutex_);
      // Saves what is not in the file: a failed save's changes, a map set.
      if (!unsaved_.empty()) queueSave();
      queuedSaveDeadline_ = std::min(queuedSaveDeadline_, deadline);
    }
    auto saved = std::make_shared<std::promise<bool>>();
    saves_->async([this, saved] {
      lumora::common::MutexLock lock(mutex_);
      saved->set_value(lastSaveSucceeded_);
    });
    return saved->get_future().get();
  }

  void registerProviderInteractor(std::shared_ptr<RecordsProviderInteractor> interactor) override {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    providerInteractors_.push_back(interactor);
    if (records_.empty()) return;
    // All at once: the core indexes them in one edit.
    RecordsProviderInteractor::Records records;
    records.reserve(records_.size());
    for (const auto& [id, record] : records_)
      records.emplace_back(*record);
    interactor->add(records);
  }

  // The completion runs before the call returns, on the calling thread.
  void resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
               ResolveCompletion completion) override {
    std::shared_ptr<SearchResult> result;
    {
      lumora::common::MutexLock lock(mutex_);
      loadInitialDataIfNeeded();
      if (auto found = records_.find(suggestion->id()); found != records_.end())
        result = std::make_shared<Record>(*found->second);
    }
    completion(std::move(result));
  }

  void add(const Record& record) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    store(record);
    // The dump encodes the record: only when the line is wanted.
    if (Logger::questra().level(LogCategory::userRecords) <= LoggerLevel::debug &&
        Logger::questra().level() != LoggerLevel::disabled) {
      Logger::questra().debug(
          describeNewRecord(record.id(),
                            std::string("LocalDataProvider<") + Record::kTypeName + ">",
                            record.dump()),
          LogCategory::userRecords);
    }
    for (const auto& interactor : providerInteractors_)
      interactor->add(record);
    notifyAndSave();
  }

  void update(const Record& record) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    store(record);
    for (const auto& interactor : providerInteractors_)
      interactor->update(record);
    notifyAndSave();
  }

  void deleteRecord(const std::string& recordId) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    auto found = records_.find(recordId);
    if (found == records_.end()) return;
    const std::string removedId = found->second->id();
    records_.erase(found);
    unsaved_[removedId] = true;
    for (const auto& interactor : providerInteractors_)
      interactor->deleteRecord(removedId);
    notifyAndSave();
  }

  // Deletes every record this provider knows; what another process added
  // unseen stays.
  void deleteAll() {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    for (const auto& [id, record] : records_)
      unsaved_[id] = true;
    records_.clear();
    for (const auto& interactor : providerInteractors_)
      interactor->deleteAll();
    notifyAndSave();
  }

 private:
  using Shared = std::shared_ptr<const Record>;
  using SharedMap = std::unordered_map<std::string, Shared>;
  // Changes not yet in the file, by id: true for a deletion.
  using Changes = std::unordered_map<std::string, bool>;

  // Under the lock from here on.
  void store(const Record& record) LUMORA_REQUIRES(mutex_) {
    records_.insert_or_assign(record.id(), std::make_shared<const Record>(record));
    unsaved_[record.id()] = false;
  }

  // Saves queued later find the file read: no other thread touches it first.
  void loadInitialDataIfNeeded() LUMORA_REQUIRES(mutex_) {
    if (didLoadInitialData_) return;
    didLoadInitialData_ = true;
    if (!persistentService_) return;
    auto& file = persistentService_->file();
    if (const auto locked = file.tryLock()) file.removeStaleTemporaries();
    auto records = persistentService_->template readList<Shared>();
    if (!records || !*records) return;
    // Nothing used the map before: the first record of each id wins.
    for (auto& record : **records)
      records_.try_emplace(record->id(), std::move(record));
  }

  void enqueueNotification() {
    lumora::host::NotificationQueue::defaultQueue()->enqueue(
        lumora::host::Notification{updateNotificationName(), nullptr},
        lumora::host::NotificationQueue::PostingStyle::AsSoonAsPossible);
  }

  void notifyAndSave() LUMORA_REQUIRES(mutex_) {
    enqueueNotification();
    queueSave();
  }

  void queueSave() LUMORA_REQUIRES(mutex_) {
    if (!saves_ || saveQueued_) return;
    saveQueued_ = true;
    queuedSaveDeadline_ = Clock::time_point::max();
    saves_->async([this] { save(); });
  }

  // The file becomes what another process saved there, with this
  // provider's unsaved changes on top; the interactors learn the others'.
  void takeIn(std::vector<Shared> stored) LUMORA_REQUIRES(mutex_) {
    SharedMap merged;
    for (auto& record : stored)
      merged.try_emplace(record->id(), std::move(record));
    for (const auto& [id, deleted] : unsaved_) {
      const auto mine = records_.find(id);
      if (deleted || mine == records_.end()) {
        merged.erase(id);
      } else {
        merged.insert_or_assign(id, mine->second);
      }
    }
    bool changed = false;
    for (const auto& [id, record] : records_) {
      if (merged.contains(id)) continue;
      changed = true;
      for (const auto& interactor : providerInteractors_)
        interactor->deleteRecord(id);
    }
    for (const auto& [id, record] : merged) {
      const auto known = records_.find(id);
      if (known != records_.end() && (known->second == record || *known->second == *record))
        continue;
      changed = true;
      for (const auto& interactor : providerInteractors_) {
        if (known == records_.end()) {
          interactor->add(*record);
        } else {
          interactor->update(*record);
        }
      }
    }
    records_ = std::move(merged);
    if (changed) enqueueNotification();
  }

  // On the saves queue: under the file's lock, takes in what another
  // process saved, then writes the records (or removes the file and its
  // lock file when none are left). Without the lock, nothing is written:
  // the changes wait for the next save. The map's lock is held only to
  // merge and to take a snapshot.
  void save() {
    auto& file = persistentService_->file();
    Clock::time_point deadline;
    {
      lumora::common::MutexLock lock(mutex_);
      deadline = std::min(Clock::now() + RecordFile::kLockWait, queuedSaveDeadline_);
    }
    auto locked = file.lockForSaving(deadline);
    if (!locked) {
      lumora::common::MutexLock lock(mutex_);
      saveQueued_ = false;
      lastSaveSucceeded_ = false;
      return;
    }
    file.removeStaleTemporaries();
    std::optional<std::vector<Shared>> stored;
    if (file.changedSinceSeen()) {
      // Unreadable content is set aside: this provider's records replace it.
      if (auto data = persistentService_->template readList<Shared>())
        stored = data->value_or(std::vector<Shared>());
    }
    std::vector<Shared> snapshot;
    Changes saving;
    {
      lumora::common::MutexLock lock(mutex_);
      saveQueued_ = false;
      if (stored) takeIn(std::move(*stored));
      saving = std::exchange(unsaved_, {});
      snapshot.reserve(records_.size());
      for (const auto& [id, record] : records_)
        snapshot.push_back(record);
    }
    bool saved = false;
    std::vector<std::string> leftOut;
    if (snapshot.empty()) {
      saved = persistentService_->clear();
      if (saved) locked->removeFile();
    } else {
      std::vector<std::reference_wrapper<const Record>> records;
      records.reserve(snapshot.size());
      for (const auto& record : snapshot)
        records.push_back(std::cref(*record));
      const auto encoding = persistentService_->saveEach(records);
      saved = encoding.has_value();
      if (encoding) leftOut = logRecordsNotSavedAsTheyAre(*encoding, snapshot, saving);
    }
    lumora::common::MutexLock lock(mutex_);
    // Records left out stay to be saved, unless deleted since.
    for (auto& id : leftOut)
      unsaved_.try_emplace(std::move(id), false);
    lastSaveSucceeded_ = saved && leftOut.empty();
    if (saved) return;
    // Still to be saved; changes made since are newer.
    for (auto& [id, deleted] : saving)
      unsaved_.try_emplace(id, deleted);
  }

  // Logs the records a save left out and, once per change, those whose
  // texts it repaired; gives the ids of those left out.
  std::vector<std::string> logRecordsNotSavedAsTheyAre(
      const lumora::host::PropertyListEncoder::ListEncoding& encoding,
      const std::vector<Shared>& snapshot, const Changes& saving) const {
    const auto& typeName = persistentService_->file().storedTypeName();
    const auto named = [](const std::string& id) {
      return "record [id='" + lumora::host::escapingInvalidUtf8(id) + "']";
    };
    std::vector<std::string> leftOut;
    for (const auto& [index, error] : encoding.leftOut) {
      leftOut.push_back(snapshot[index]->id());
      logRecordLeftOut(typeName, named(leftOut.back()), error);
    }
    for (const auto& [index, path] : encoding.repairedTexts) {
      const std::string& id = snapshot[index]->id();
      if (saving.contains(id)) logRecordTextRepaired(typeName, named(id), path);
    }
    return leftOut;
  }

  mutable lumora::common::Mutex mutex_;
  SharedMap records_ LUMORA_GUARDED_BY(mutex_);
  Changes unsaved_ LUMORA_GUARDED_BY(mutex_);
  bool saveQueued_ LUMORA_GUARDED_BY(mutex_) = false;
  // The latest a queued save waits for the lock: a flush's deadline.
  Clock::time_point queuedSaveDeadline_ LUMORA_GUARDED_BY(mutex_) = Clock::time_point::max();
  bool lastSaveSucceeded_ LUMORA_GUARDED_BY(mutex_) = true;
  // Touched by the first use, under the lock, then only by the saves queue.
  std::optional<PersistentService> persistentService_;
  bool didLoadInitialData_ LUMORA_GUARDED_BY(mutex_) = false;
  std::vector<std::shared_ptr<RecordsProviderInteractor>> providerInteractors_
      LUMORA_GUARDED_BY(mutex_);
  // Set on construction.
  std::shared_ptr<lumora::host::DispatchQueue> saves_;
};

}  // namespace LumoraSearch
