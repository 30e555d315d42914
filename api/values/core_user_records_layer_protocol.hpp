// A core user-record layer as the record-provider link edits it.
#pragma once

#include <string>
#include <vector>

#include "lumora/model/user_record.hpp"

namespace LumoraSearch {

class CoreUserRecordsLayerProtocol {
 public:
  virtual ~CoreUserRecordsLayerProtocol() = default;
  virtual const std::string& name() const = 0;
  virtual void upsert(lumora::search::UserRecord record) = 0;
  virtual void upsertMulti(std::vector<lumora::search::UserRecord> records) = 0;
  virtual void remove(std::string id) = 0;
  virtual void removeMulti(std::vector<std::string> ids) = 0;
  virtual void clear() = 0;
};

}  // namespace LumoraSearch
