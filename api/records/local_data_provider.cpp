#include "api/records/local_data_provider.hpp"

#include "platform/common/mutex.hpp"

namespace LumoraSearch {

std::string describeNewRecord(const std::string& id, const std::string& providerText,
                              const std::string& recordDump) {
  return "New record [id='" + id + "'] in " + providerText + ". Whole record: " + recordDump;
}

}  // namespace LumoraSearch
