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
// logged, naming it and why, and the others are saved, with the version of
// it that the file held, if any; it stays to be saved, and `flush` says
// false. Other text that is not valid UTF-8 is saved with U+FFFD in place
// of each bad byte, logged once per change as a warning naming the record
// and the field; the record in memory keeps its text until the file is read
// again. A record of the file that does not decode is left out on reading
// and logged, the others are read, and the file as read is kept beside
// before the first save that drops the record.
//
// Processes sharing the file save under its lock, each one taking in what
// the others saved since it last looked: records another process added or
// changed are kept, the ones it deleted stay deleted. A save merges and
// encodes without the lock, then takes it only to check that the file is
// still the one merged and to write (else it merges again). It waits for
// the lock `RecordFile::kLockWait`, or `RecordFile::kLiveHolderWait` while a
// live process holds it, so a stopped process never hangs the others:
// without the lock, changes stay in memory.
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
  // a wait for the file's lock ending by `deadline`, or `liveHolderDeadline`
  // while a live process holds it: true when all of them are in the file.
  // `last`: no later save will come.
  virtual bool flushBy(Clock::time_point deadline, Clock::time_point liveHolderDeadline,
                       bool last) = 0;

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
    const auto now = Clock::now();
    flushBy(now + RecordFile::kLockWait, now + RecordFile::kLiveHolderWait, true);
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
      if (!map.contains(id)) markChanged(id, true);
    for (const auto& [id, record] : map)
      markChanged(id, false);
    records_.clear();
    for (auto& [id, record] : map)
      records_.emplace(id, std::make_shared<const Record>(std::move(record)));
  }
  const std::optional<PersistentService>& persistentService() const { return persistentService_; }
  bool didLoadInitialData() const {
    lumora::common::MutexLock lock(mutex_);
    return didLoadInitialData_;
  }

  // Saves what is not yet in the file (a map set included) and waits until
  // every change made so far is saved, or failed to be (the file's lock not
  // free within `RecordFile::kLockWait`, or `RecordFile::kLiveHolderWait`
  // while a live process saves, say); for an application about to be
  // suspended. True only when the file holds what the provider holds;
  // false when changes are still only in memory (logged): the next change
  // or flush tries to save them again.
  bool flush() {
    const auto now = Clock::now();
    return flushBy(now + RecordFile::kLockWait, now + RecordFile::kLiveHolderWait, false);
  }

  bool flushBy(Clock::time_point deadline, Clock::time_point liveHolderDeadline,
               bool last) override {
    if (!saves_ || saves_->isCurrent()) return false;
    {
      lumora::common::MutexLock lock(mutex_);
      // Saves what is not in the file: a failed save's changes, a map set.
      if (!unsaved_.empty()) queueSave();
      queuedSaveDeadline_ = std::min(queuedSaveDeadline_, deadline);
      queuedLiveHolderDeadline_ = std::min(queuedLiveHolderDeadline_, liveHolderDeadline);
      lastSave_ = lastSave_ || last;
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
    markChanged(removedId, true);
    records_.erase(found);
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
      markChanged(id, true);
    records_.clear();
    for (const auto& interactor : providerInteractors_)
      interactor->deleteAll();
    notifyAndSave();
  }

 private:
  using Shared = std::shared_ptr<const Record>;
  using SharedMap = std::unordered_map<std::string, Shared>;
  // A change not yet in the file, and the version of the record that the
  // file holds (none when it holds none): what a save keeps there when it
  // cannot store the change.
  struct Change {
    bool deleted = false;
    Shared inFile;
  };
  using Changes = std::unordered_map<std::string, Change>;
  // What a save writes: the encoding, and the records it left out with why
  // and the version it kept in their place, if any.
  struct LeftOut {
    Shared record;
    lumora::host::EncodingError error;
    Shared kept;
  };
  struct Encoded {
    lumora::host::PropertyListEncoder::ListEncoding encoding;
    // The list encoded: the encoding's notes count places in it. Those
    // left out are not in the file.
    std::vector<Shared> written;
    std::vector<LeftOut> leftOut;
  };

  // Rounds that merge and encode without the file's lock, each started
  // again when another process saved meanwhile; the next one holds the lock
  // throughout, so a save always ends.
  static constexpr int kUnlockedRounds = 2;

  // Under the lock from here on.
  void store(const Record& record) LUMORA_REQUIRES(mutex_) {
    markChanged(record.id(), false);
    records_.insert_or_assign(record.id(), std::make_shared<const Record>(record));
  }

  // Before the change: a first change of the record since the last save
  // notes what the file holds of it, the record as it stands.
  void markChanged(const std::string& id, bool deleted) LUMORA_REQUIRES(mutex_) {
    const auto [change, first] = unsaved_.try_emplace(id);
    if (first) {
      if (const auto found = records_.find(id); found != records_.end())
        change->second.inFile = found->second;
    }
    change->second.deleted = deleted;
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
    queuedLiveHolderDeadline_ = Clock::time_point::max();
    saves_->async([this] { save(); });
  }

  // The file becomes what another process saved there, with this
  // provider's unsaved changes on top; the interactors learn the others'.
  void takeIn(std::vector<Shared> stored) LUMORA_REQUIRES(mutex_) {
    SharedMap merged;
    for (auto& record : stored)
      merged.try_emplace(record->id(), std::move(record));
    for (auto& [id, change] : unsaved_) {
      const auto theirs = merged.find(id);
      change.inFile = theirs == merged.end() ? nullptr : theirs->second;
      const auto mine = records_.find(id);
      if (change.deleted || mine == records_.end()) {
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

  // Changes a save did not store are still to be saved, under what the file
  // still holds of them; changes made since are newer.
  void keepUnsaved(Changes saving) LUMORA_REQUIRES(mutex_) {
    for (auto& [id, change] : saving) {
      if (const auto newer = unsaved_.find(id); newer != unsaved_.end()) {
        newer->second.inFile = std::move(change.inFile);
      } else {
        unsaved_.emplace(id, std::move(change));
      }
    }
  }

  // The file's lock for a save, by the deadlines of the flushes waiting for
  // it; nothing when it is not to be had (the save has failed).
  std::optional<lumora::host::FileLock> lockForSaving() {
    Clock::time_point deadline, liveHolderDeadline;
    {
      lumora::common::MutexLock lock(mutex_);
      const auto now = Clock::now();
      deadline = std::min(now + RecordFile::kLockWait, queuedSaveDeadline_);
      liveHolderDeadline = std::min(now + RecordFile::kLiveHolderWait, queuedLiveHolderDeadline_);
    }
    auto& file = persistentService_->file();
    auto locked = file.lockForSaving(deadline, liveHolderDeadline, [this] {
      lumora::common::MutexLock lock(mutex_);
      return lastSave_;
    });
    if (!locked) {
      lumora::common::MutexLock lock(mutex_);
      saveQueued_ = false;
      lastSaveSucceeded_ = false;
      return std::nullopt;
    }
    file.removeStaleTemporaries();
    return locked;
  }

  // On the saves queue: takes in what another process saved since this one
  // last looked, encodes the records, then, under the file's lock, writes
  // them when the file is still the one taken in (or removes the file and
  // its lock file when no record is left); else starts again. Without the
  // lock, nothing is written: the changes wait for the next save. The map's
  // lock is held only to merge and to take a snapshot.
  void save() {
    auto& file = persistentService_->file();
    std::optional<lumora::host::FileLock> locked;
    for (int round = 0;; ++round) {
      if (round == kUnlockedRounds && !(locked = lockForSaving())) return;
      std::optional<std::vector<Shared>> stored;
      if (file.changedSinceSeen()) {
        // Unreadable content is set aside: this provider's records replace it.
        if (auto data = persistentService_->template readList<Shared>(locked.has_value()))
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
      const bool noRecords = snapshot.empty();
      auto encoded = noRecords ? std::nullopt : encode(std::move(snapshot), saving);
      const bool encodingFailed = !noRecords && !encoded;
      if (!locked) {
        locked = lockForSaving();
        if (!locked || file.changedSinceSeen()) {
          lumora::common::MutexLock lock(mutex_);
          keepUnsaved(std::move(saving));
          if (!locked) return;
          // Another process saved meanwhile: merged again.
          locked.reset();
          continue;
        }
      }
      finishSave(*locked, std::move(encoded), encodingFailed, std::move(saving));
      return;
    }
  }

  // Under the file's lock: writes what was encoded, or removes the file
  // when no record is left.
  void finishSave(lumora::host::FileLock& locked, std::optional<Encoded> encoded,
                  bool encodingFailed, Changes saving) {
    bool saved = false;
    if (encoded) {
      saved = persistentService_->write(encoded->encoding);
      if (saved) logRecordsNotSavedAsTheyAre(*encoded, saving);
    } else if (!encodingFailed) {
      saved = persistentService_->clear();
      if (saved) locked.removeFile();
    }
    lumora::common::MutexLock lock(mutex_);
    if (!saved) {
      lastSaveSucceeded_ = false;
      keepUnsaved(std::move(saving));
      return;
    }
    lastSaveSucceeded_ = !encoded || encoded->leftOut.empty();
    if (!encoded) return;
    // Records left out stay to be saved, unless deleted since, over the
    // version the file kept.
    for (auto& leftOut : encoded->leftOut)
      unsaved_[leftOut.record->id()].inFile = std::move(leftOut.kept);
  }

  static std::vector<std::reference_wrapper<const Record>> references(
      const std::vector<Shared>& records) {
    std::vector<std::reference_wrapper<const Record>> list;
    list.reserve(records.size());
    for (const auto& record : records)
      list.push_back(std::cref(*record));
    return list;
  }

  // Each record encoded on its own; one that cannot be is left out, the
  // version of it that the file holds (if any) kept in its place. Nothing
  // when the list cannot be written.
  std::optional<Encoded> encode(std::vector<Shared> snapshot, const Changes& saving) const {
    auto encoding = persistentService_->encodeEach(references(snapshot));
    if (!encoding) return std::nullopt;
    Encoded encoded;
    bool keptAny = false;
    for (auto& [index, error] : encoding->leftOut) {
      const auto change = saving.find(snapshot[index]->id());
      Shared kept = change == saving.end() ? nullptr : change->second.inFile;
      keptAny = keptAny || kept;
      encoded.leftOut.push_back({snapshot[index], std::move(error), std::move(kept)});
    }
    if (!keptAny) {
      encoding->leftOut.clear();
      encoded.encoding = std::move(*encoding);
      encoded.written = std::move(snapshot);
      return encoded;
    }
    // Encoded again, each version the file holds in place of the change.
    size_t next = 0;
    for (size_t i = 0; i < snapshot.size(); ++i) {
      if (next < encoding->leftOut.size() && encoding->leftOut[next].first == i) {
        if (encoded.leftOut[next].kept) encoded.written.push_back(encoded.leftOut[next].kept);
        ++next;
      } else {
        encoded.written.push_back(std::move(snapshot[i]));
      }
    }
    auto again = persistentService_->encodeEach(references(encoded.written));
    if (!again) return std::nullopt;
    encoded.encoding = std::move(*again);
    // A version the file held that cannot be written now goes too.
    for (auto& [index, error] : encoded.encoding.leftOut) {
      const auto& gone = encoded.written[index];
      const auto kept = std::find_if(encoded.leftOut.begin(), encoded.leftOut.end(),
                                     [&](const LeftOut& leftOut) { return leftOut.kept == gone; });
      if (kept != encoded.leftOut.end()) {
        kept->kept = nullptr;
      } else {
        encoded.leftOut.push_back({gone, std::move(error), nullptr});
      }
    }
    encoded.encoding.leftOut.clear();
    return encoded;
  }

  // Logs the records a save left out and, once per change, those whose
  // texts it repaired.
  void logRecordsNotSavedAsTheyAre(const Encoded& encoded, const Changes& saving) const {
    const auto& typeName = persistentService_->file().storedTypeName();
    const auto named = [](const std::string& id) {
      return "record [id='" + lumora::host::escapingInvalidUtf8(id) + "']";
    };
    for (const auto& leftOut : encoded.leftOut)
      logRecordLeftOut(typeName, named(leftOut.record->id()), leftOut.error);
    for (const auto& [index, path] : encoded.encoding.repairedTexts) {
      const std::string& id = encoded.written[index]->id();
      if (saving.contains(id)) logRecordTextRepaired(typeName, named(id), path);
    }
  }

  mutable lumora::common::Mutex mutex_;
  SharedMap records_ LUMORA_GUARDED_BY(mutex_);
  Changes unsaved_ LUMORA_GUARDED_BY(mutex_);
  bool saveQueued_ LUMORA_GUARDED_BY(mutex_) = false;
  // The latest a queued save waits for the lock: a flush's deadlines.
  Clock::time_point queuedSaveDeadline_ LUMORA_GUARDED_BY(mutex_) = Clock::time_point::max();
  Clock::time_point queuedLiveHolderDeadline_ LUMORA_GUARDED_BY(mutex_) = Clock::time_point::max();
  // Set by the flush of the provider's end or the process's exit.
  bool lastSave_ LUMORA_GUARDED_BY(mutex_) = false;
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
