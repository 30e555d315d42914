// The engines' records channel over one core user-record layer: every member
// is one layer call; a failing call is logged and not passed on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/api/values/core_user_records_layer_protocol.hpp"
#include "lumora/api/values/records_provider_interactor.hpp"

namespace LumoraSearch {

class RecordsProviderInteractorNativeCore final : public RecordsProviderInteractor {
 public:
  RecordsProviderInteractorNativeCore(
      std::string providerIdentifier,
      std::shared_ptr<CoreUserRecordsLayerProtocol> userRecordsLayer)
      : providerIdentifier_(std::move(providerIdentifier)),
        userRecordsLayer_(std::move(userRecordsLayer)) {}

  const std::string& providerIdentifier() const override { return providerIdentifier_; }
  const std::shared_ptr<CoreUserRecordsLayerProtocol>& userRecordsLayer() const {
    return userRecordsLayer_;
  }

  void add(const IndexableRecord& record) override;
  void add(const Records& records) override;
  void update(const IndexableRecord& record) override;
  void deleteRecord(const std::string& identifier) override;
  void deleteRecords(const std::vector<std::string>& identifiers) override;
  void deleteAll() override;

 private:
  void upsert(const IndexableRecord& record, const char* functionName);

  std::string providerIdentifier_;
  std::shared_ptr<CoreUserRecordsLayerProtocol> userRecordsLayer_;
};

}  // namespace LumoraSearch
