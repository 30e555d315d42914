// core/user_records: user-record layers, their search, and matching server results to them.
//
// A user-record layer as the engine hands it out: every edit becomes one task
// on the scheduler the layer's records live on, and returns at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumora/core/user_records/user_records_layer_impl.hpp"
#include "lumora/model/user_record.hpp"
#include "lumora/platform/common/scheduler.hpp"

namespace lumora::search {

class UserRecordsLayer {
 public:
  UserRecordsLayer(std::shared_ptr<UserRecordsLayerImpl> impl,
                   std::shared_ptr<common::Scheduler> scheduler);

  // Read directly: the name never changes.
  const std::string& name() const { return impl_->name(); }

  void upsert(UserRecord record);
  void upsertMulti(std::vector<UserRecord> records);
  void remove(std::string id);
  void removeMulti(std::vector<std::string> ids);
  void clear();

  // What the engine hands to the matcher.
  const std::shared_ptr<UserRecordsLayerImpl>& impl() const { return impl_; }

 private:
  // The task keeps the records alive until it has run, even without this handle.
  void post(std::function<void(UserRecordsLayerImpl&)> edit);

  std::shared_ptr<common::Scheduler> scheduler_;
  std::shared_ptr<UserRecordsLayerImpl> impl_;
};

}  // namespace lumora::search
