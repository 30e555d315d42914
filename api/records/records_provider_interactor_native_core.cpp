/*
 * Forwards each record operation to the shared user-record layer, converting records to the core
 * form first. Single adds and updates share one upsert path, and every call runs inside callLayer,
 * so an exception from the layer ends in a log line naming the operation instead of reaching the
 * caller.
 */
#include "lumora/api/records/records_provider_interactor_native_core.hpp"

#include <exception>

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/records/core_user_record.hpp"

namespace LumoraSearch {
namespace {

// A layer reports a failure by throwing; it is logged, not passed on.
template <typename Call>
void callLayer(const char* functionName, Call&& call) {
  // Only exceptions derived from std::exception are caught and logged; the name logged is the
  // channel's own name for the call, such as "add(records:)".
  try {
    call();
  } catch (const std::exception& error) {
    Logger::questra().error(
        std::string("Failed to call ") + functionName + " due to error: " + error.what(),
        LogCategory::userRecords);
  }
}

}  // namespace

void RecordsProviderInteractorNativeCore::upsert(const IndexableRecord& record,
                                                 const char* functionName) {
  callLayer(functionName, [&] { userRecordsLayer_->upsert(toCoreUserRecord(record)); });
}

// Adding and updating are both upserts; only the name logged on failure tells them apart.
void RecordsProviderInteractorNativeCore::add(const IndexableRecord& record) {
  upsert(record, "add(record:)");
}

void RecordsProviderInteractorNativeCore::add(const Records& records) {
  // The whole batch is converted before the one upsertMulti call, so a throw while converting
  // sends nothing from the batch and is logged like a layer failure.
  callLayer("add(records:)", [&] {
    std::vector<lumora::search::UserRecord> converted;
    converted.reserve(records.size());
    for (const auto& record : records)
      converted.push_back(toCoreUserRecord(record.get()));
    userRecordsLayer_->upsertMulti(std::move(converted));
  });
}

void RecordsProviderInteractorNativeCore::update(const IndexableRecord& record) {
  upsert(record, "update(record:)");
}

void RecordsProviderInteractorNativeCore::deleteRecord(const std::string& identifier) {
  callLayer("delete(identifier:)", [&] { userRecordsLayer_->remove(identifier); });
}

void RecordsProviderInteractorNativeCore::deleteRecords(
    const std::vector<std::string>& identifiers) {
  callLayer("delete(identifiers:)", [&] { userRecordsLayer_->removeMulti(identifiers); });
}

void RecordsProviderInteractorNativeCore::deleteAll() {
  callLayer("deleteAll()", [&] { userRecordsLayer_->clear(); });
}

}  // namespace LumoraSearch
