// The channel an engine gives a record provider: the provider pushes its
// records and every later edit through it into one core user-record layer.
// No member reports a failure to its caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lumora/api/values/indexable_record.hpp"

namespace LumoraSearch {

class RecordsProviderInteractor {
 public:
  using Records = std::vector<std::reference_wrapper<const IndexableRecord>>;

  virtual ~RecordsProviderInteractor() = default;
  virtual const std::string& providerIdentifier() const = 0;
  virtual void add(const IndexableRecord& record) = 0;
  virtual void add(const Records& records) = 0;
  virtual void deleteRecord(const std::string& identifier) = 0;
  virtual void deleteRecords(const std::vector<std::string>& identifiers) = 0;
  virtual void update(const IndexableRecord& record) = 0;
  virtual void deleteAll() = 0;
};

}  // namespace LumoraSearch
