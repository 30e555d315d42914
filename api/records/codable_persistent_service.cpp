/*
 * Holds the non-template helpers of CodablePersistentService: finding the records folder and file,
 * and writing its log lines to the shared logger under the user-records category. Each message
 * names the stored type through savingIn, so lines from different services can be told apart.
 */
#include "lumora/api/records/codable_persistent_service.hpp"

#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

namespace LumoraSearch {

lumora::common::Expected<lumora::host::Url, lumora::host::PlatformError>
recordsApplicationSupportDirectory() {
  return lumora::host::FileManager::defaultManager()->applicationSupportDirectory(true);
}

std::optional<lumora::host::Url> recordFileUrl(const std::string& filename) {
  auto folder = recordsApplicationSupportDirectory();
  // The failure is logged here, so create can just return nothing.
  if (!folder) {
    Logger::questra().error(
        "Failed to access 'Application Support' folder: " + folder.error().description(),
        LogCategory::userRecords);
    return std::nullopt;
  }
  return folder->appendingPathComponent(filename);
}

namespace {

std::string savingIn(const std::string& storedTypeName) {
  return "saving " + storedTypeName + " in LumoraSearch::CodablePersistentService<" +
         storedTypeName + ">";
}

}  // namespace

void logRecordEncodingFailure(const std::string& storedTypeName, const std::string& why) {
  // An empty why gives the generic message used when encoding itself failed. Otherwise,
  // storedTypeName "Foo" with why "x" logs "Not saving Foo: x; it keeps what it held".
  Logger::questra().error(
      why.empty() ? "Error during " + savingIn(storedTypeName)
                  : "Not saving " + storedTypeName + ": " + why + "; it keeps what it held",
      LogCategory::userRecords);
}

void logRecordLeftOut(const std::string& storedTypeName, const std::string& record,
                      const lumora::host::EncodingError& error) {
  Logger::questra().error("Error during " + savingIn(storedTypeName) + ": " + record +
                              " is not saved, the others are (" + error.description() + ")",
                          LogCategory::userRecords);
}

std::string describeElement(const lumora::host::PropertyListValue& element, size_t index) {
  // Only a dictionary holding text under "id" is named by id. An element at position 2 whose id is
  // the number 7 reads "record at Index 2".
  if (const auto* fields = element.get<lumora::host::PropertyListDictionary>()) {
    if (const auto* id = fields->find("id")) {
      if (const auto* text = id->get<std::string>())
        return "record [id='" + lumora::host::escapingInvalidUtf8(*text) + "']";
    }
  }
  return "record at Index " + std::to_string(index);
}

void logRecordTextRepaired(const std::string& storedTypeName, const std::string& record,
                           const lumora::host::CodingPath& path) {
  // Logged as a warning rather than an error because the record was still saved.
  Logger::questra().warning("While " + savingIn(storedTypeName) + ": " + record + " has text at " +
                                lumora::host::describePath(path) +
                                " that is not valid UTF-8, saved with U+FFFD in place of the "
                                "bad bytes",
                            LogCategory::userRecords);
}

}  // namespace LumoraSearch
