// The application's records of one type (favorites, history): kept by id in
// memory and in the type's record file, mirrored into the core layers of
// every engine linked to the provider, announced by a notification flushed
// on the main queue after each change.
//
// The file is read before the first use of the records, whatever that use
// is, so a change never drops records that only sat in the file. A mutex
// guards the map, the interactors and the file, so the provider may be used
// from several threads; interactors and completions are called in change
// order, completions outside the lock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/logging/logger.hpp"
#include "api/records/codable_persistent_service.hpp"
#include "api/values/indexable_data_provider.hpp"
#include "platform/common/mutex.hpp"
#include "platform/host/notification_queue.hpp"
#include "platform/host/standard_coding.hpp"

namespace LumoraSearch {

// The text of the debug line of a new record.
std::string describeNewRecord(const std::string& id, const std::string& providerText,
                              const std::string& recordDump);

// `Record` is a plain value implementing SearchResult and IndexableRecord,
// with a stored form, `static constexpr const char* kTypeName` and a
// `dump()` text of its fields.
template <typename Record>
class LocalDataProvider final : public IndexableDataProvider {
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
            recordFileName(), std::string("Array<") + Record::kTypeName + ">")) {}

  std::string providerIdentifier() const override { return providerIdentifierOfType(); }

  RecordsMap recordsMap() {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    return recordsMap_;
  }
  // Replaces the map and does nothing else: no save, notification or
  // interactor call.
  void setRecordsMap(RecordsMap map) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    recordsMap_ = std::move(map);
  }
  const std::optional<PersistentService>& persistentService() const { return persistentService_; }
  bool didLoadInitialData() const {
    lumora::common::MutexLock lock(mutex_);
    return didLoadInitialData_;
  }

  void registerProviderInteractor(std::shared_ptr<RecordsProviderInteractor> interactor) override {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    providerInteractors_.push_back(interactor);
    for (const auto& [id, record] : recordsMap_)
      interactor->add(record);
  }

  // The completion runs before the call returns, on the calling thread.
  void resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
               ResolveCompletion completion) override {
    std::shared_ptr<SearchResult> result;
    {
      lumora::common::MutexLock lock(mutex_);
      loadInitialDataIfNeeded();
      if (auto found = recordsMap_.find(suggestion->id()); found != recordsMap_.end())
        result = std::make_shared<Record>(found->second);
    }
    completion(std::move(result));
  }

  void add(const Record& record) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    recordsMap_.insert_or_assign(record.id(), record);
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
    recordsMap_.insert_or_assign(record.id(), record);
    for (const auto& interactor : providerInteractors_)
      interactor->update(record);
    notifyAndSave();
  }

  void deleteRecord(const std::string& recordId) {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    auto found = recordsMap_.find(recordId);
    if (found == recordsMap_.end()) return;
    const std::string removedId = found->second.id();
    recordsMap_.erase(found);
    for (const auto& interactor : providerInteractors_)
      interactor->deleteRecord(removedId);
    notifyAndSave();
  }

  void deleteAll() {
    lumora::common::MutexLock lock(mutex_);
    loadInitialDataIfNeeded();
    recordsMap_.clear();
    for (const auto& interactor : providerInteractors_)
      interactor->deleteAll();
    notifyAndClear();
  }

 private:
  void loadInitialDataIfNeeded() REQUIRES(mutex_) {
    if (didLoadInitialData_) return;
    didLoadInitialData_ = true;
    if (!persistentService_) return;
    auto records = persistentService_->loadData();
    if (!records) return;
    // Nothing used the map before: the first record of each id wins.
    RecordsMap loaded;
    for (auto& record : *records)
      loaded.try_emplace(record.id(), std::move(record));
    recordsMap_ = std::move(loaded);
  }

  void enqueueNotification() {
    lumora::host::NotificationQueue::defaultQueue()->enqueue(
        lumora::host::Notification{updateNotificationName(), nullptr},
        lumora::host::NotificationQueue::PostingStyle::AsSoonAsPossible);
  }

  void notifyAndSave() REQUIRES(mutex_) {
    enqueueNotification();
    if (!persistentService_) return;
    std::vector<std::reference_wrapper<const Record>> records;
    records.reserve(recordsMap_.size());
    for (const auto& [id, record] : recordsMap_)
      records.push_back(std::cref(record));
    persistentService_->saveData(records);
  }

  void notifyAndClear() REQUIRES(mutex_) {
    enqueueNotification();
    if (persistentService_) persistentService_->clear();
  }

  mutable lumora::common::Mutex mutex_;
  RecordsMap recordsMap_ GUARDED_BY(mutex_);
  // Set on construction; its file is read and written under the lock only.
  std::optional<PersistentService> persistentService_;
  bool didLoadInitialData_ GUARDED_BY(mutex_) = false;
  std::vector<std::shared_ptr<RecordsProviderInteractor>> providerInteractors_ GUARDED_BY(mutex_);
};

}  // namespace LumoraSearch
