#include "lumora/api/records/codable_persistent_service.hpp"

#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/host/file_manager.hpp"

namespace LumoraSearch {

lumora::common::Expected<lumora::host::Url, lumora::host::PlatformError>
recordsApplicationSupportDirectory() {
  return lumora::host::FileManager::defaultManager()->applicationSupportDirectory(true);
}

std::optional<lumora::host::Url> recordFileUrl(const std::string& filename) {
  auto folder = recordsApplicationSupportDirectory();
  if (!folder) {
    Logger::questra().error(
        "Failed to access 'Application Support' folder: " + folder.error().description(),
        LogCategory::userRecords);
    return std::nullopt;
  }
  return folder->appendingPathComponent(filename);
}

void logRecordEncodingFailure(const std::string& storedTypeName) {
  Logger::questra().error("Error during saving " + storedTypeName +
                              " in LumoraSearch::CodablePersistentService<" + storedTypeName + ">",
                          LogCategory::userRecords);
}

}  // namespace LumoraSearch
