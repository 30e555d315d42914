// One value with a stored form, kept in one binary property-list file in
// Application Support; record providers keep their list of records in it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lumora/api/records/record_file.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/platform_error.hpp"
#include "lumora/platform/host/property_list_decoder.hpp"
#include "lumora/platform/host/property_list_encoder.hpp"
#include "lumora/platform/host/url.hpp"

namespace LumoraSearch {

// The folder of record files, created (0700) when missing.
lumora::common::Expected<lumora::host::Url, lumora::host::PlatformError>
recordsApplicationSupportDirectory();
// The file `filename` in that folder; nothing (and a log line) when the
// folder cannot be reached.
std::optional<lumora::host::Url> recordFileUrl(const std::string& filename);
// Logs a value that could not be encoded, or a list not saved because of
// `why` (a reader would refuse it); the previous file stays.
void logRecordEncodingFailure(const std::string& storedTypeName, const std::string& why = {});
// Logs a record left out of a save: `record` names it, `error` says why.
void logRecordLeftOut(const std::string& storedTypeName, const std::string& record,
                      const lumora::host::EncodingError& error);
// "record [id='…']" for an element of a list that holds a text under "id"
// (bytes that are not UTF-8 escaped), else "record at Index <n>".
std::string describeElement(const lumora::host::PropertyListValue& element, size_t index);
// Logs a text of a record saved with U+FFFD in place of bytes that are not
// UTF-8.
void logRecordTextRepaired(const std::string& storedTypeName, const std::string& record,
                           const lumora::host::CodingPath& path);

template <typename Value>
class CodablePersistentService {
 public:
  // Nothing when the Application Support folder cannot be reached.
  static std::optional<CodablePersistentService> create(const std::string& filename,
                                                        std::string storedTypeName) {
    auto url = recordFileUrl(filename);
    if (!url) return std::nullopt;
    return CodablePersistentService(RecordFile(std::move(*url), std::move(storedTypeName)));
  }

  static lumora::common::Expected<lumora::host::Url, lumora::host::PlatformError>
  applicationSupportDirectory() {
    return recordsApplicationSupportDirectory();
  }

  const lumora::host::Url& fileURL() const { return file_.url(); }
  const RecordFile& file() const { return file_; }
  RecordFile& file() { return file_; }

  // What the file holds: nothing when there is no file, an error when it
  // cannot be read (logged, and the file set aside). `lockHeld`: the caller
  // holds the file's lock.
  lumora::common::Expected<std::optional<Value>, std::string> readData(bool lockHeld = false) {
    return readWith<Value>(lockHeld, [](auto bytes) {
      return lumora::host::PropertyListDecoder::decode<Value>(bytes);
    });
  }
  // As readData of a list, holding the value tree of one element at a time.
  // An element that does not decode is left out (logged, naming it by its
  // id where it has one), the others are read; the file is then kept beside
  // before it is replaced.
  template <typename Element>
  lumora::common::Expected<std::optional<std::vector<Element>>, std::string> readList(
      bool lockHeld = false) {
    return readWith<std::vector<Element>>(lockHeld, [this](auto bytes) {
      return lumora::host::PropertyListDecoder::decodeList<Element>(
          bytes, [this](size_t index, const auto& element, const auto& error) {
            file_.leftOutOnRead(error.description(), describeElement(element, index));
          });
    });
  }

  // True when the file was written. `value` is a `Value` or has the same
  // stored form (a list of references to the records, say).
  template <typename Stored = Value>
  bool saveData(const Stored& value) {
    auto bytes = lumora::host::PropertyListEncoder::encode(value);
    if (!bytes) {
      logRecordEncodingFailure(file_.storedTypeName());
      return false;
    }
    // Encoded whole, nothing counted what reading it back costs.
    if (const auto why = lumora::host::property_list::whyNotReadBack(*bytes)) {
      logRecordEncodingFailure(file_.storedTypeName(),
                               "the file would not be read back (" + *why + ")");
      return false;
    }
    return file_.write(*bytes);
  }

  // A list encoded as saveData would write it, each element on its own: one
  // that cannot be is left out, the others are kept. Nothing when the list
  // cannot be written at all (logged). Needs no lock: the caller encodes
  // first, then writes under the lock.
  template <typename List>
  std::optional<lumora::host::PropertyListEncoder::ListEncoding> encodeEach(
      const List& list) const {
    auto encoding = lumora::host::PropertyListEncoder::encodeEach(list);
    if (!encoding) {
      logRecordEncodingFailure(file_.storedTypeName(), encoding.error().debugDescription);
      return std::nullopt;
    }
    return std::move(*encoding);
  }
  // Replaces the file with what encodeEach gave; false when not written.
  bool write(const lumora::host::PropertyListEncoder::ListEncoding& encoding) {
    return file_.write(encoding.bytes);
  }

  // False when a file stays.
  bool clear() { return file_.remove(); }

 private:
  // Times a read follows the name to a file that replaced the unreadable
  // one it read, as another process sets it aside and saves anew.
  static constexpr int kRereads = 3;

  template <typename Stored, typename Decode>
  lumora::common::Expected<std::optional<Stored>, std::string> readWith(bool lockHeld,
                                                                        const Decode& decode) {
    for (int reads = 0;; ++reads) {
      auto bytes = file_.read();
      if (!bytes) return std::optional<Stored>();
      std::string reason;
      if (*bytes) {
        auto decoded = decode(std::span<const uint8_t>(**bytes));
        if (decoded) return std::optional<Stored>(std::move(*decoded));
        reason = decoded.error().description();
      } else {
        reason = bytes->error();
      }
      if (file_.failedToRead(reason, lockHeld) != RecordFile::Unreadable::replaced ||
          reads == kRereads) {
        return lumora::common::makeUnexpected(reason);
      }
    }
  }

  explicit CodablePersistentService(RecordFile file) : file_(std::move(file)) {}

  RecordFile file_;
};

}  // namespace LumoraSearch
