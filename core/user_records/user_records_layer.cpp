/*
 * Turns each edit of a layer into one closure that `post` schedules on the layer's scheduler, so
 * the caller returns before the edit runs and the edit runs where the records live. Records and
 * ids are moved into the closures, so each task owns its data.
 */
#include "lumora/core/user_records/user_records_layer.hpp"

#include <exception>
#include <string>
#include <utility>

#include "lumora/platform/common/log.hpp"

namespace lumora::search {

UserRecordsLayer::UserRecordsLayer(std::shared_ptr<UserRecordsLayerImpl> impl,
                                   std::shared_ptr<common::Scheduler> scheduler)
    : scheduler_(std::move(scheduler)), impl_(std::move(impl)) {}

void UserRecordsLayer::upsert(UserRecord record) {
  post([record = std::move(record)](UserRecordsLayerImpl& impl) mutable {
    impl.upsert(std::move(record));
  });
}

void UserRecordsLayer::upsertMulti(std::vector<UserRecord> records) {
  post([records = std::move(records)](UserRecordsLayerImpl& impl) mutable {
    for (auto& record : records)
      impl.upsert(std::move(record));
  });
}

void UserRecordsLayer::remove(std::string id) {
  post([id = std::move(id)](UserRecordsLayerImpl& impl) { impl.remove(id); });
}

void UserRecordsLayer::removeMulti(std::vector<std::string> ids) {
  post([ids = std::move(ids)](UserRecordsLayerImpl& impl) {
    for (const auto& id : ids)
      impl.remove(id);
  });
}

void UserRecordsLayer::clear() {
  post([](UserRecordsLayerImpl& impl) { impl.clear(); });
}

void UserRecordsLayer::post(std::function<void(UserRecordsLayerImpl&)> edit) {
  scheduler_->schedule([impl = impl_, edit = std::move(edit)] {
    // An exception from the edit is logged here and does not reach the scheduler. In a multi edit,
    // the items before the failing one stay applied and the rest are skipped.
    try {
      edit(*impl);
    } catch (const std::exception& error) {
      common::Log::error(std::string("User-record edit failed: ") + error.what(), "Questra");
    }
  });
}

}  // namespace lumora::search
