/*
 * Builds the messages and log lines of the index file exceptions. Each message reads as the text,
 * then " for file: " and the file name. Every IOException writes a warning line when it is
 * constructed, so the warning appears even when a caller catches it. The free helpers build the
 * cause texts that constructors take.
 */
#include "lumora/offline/storage/io/exception.hpp"

#include <cstring>

#include "lumora/offline/storage/util/log.hpp"

namespace kvist {

namespace {
// For example, ("Can't open", "a.tile") gives "Can't open for file: a.tile".
std::string FileMessage(std::string_view text, std::string_view fileName) {
  std::string message(text);
  message += " for file: ";
  message += fileName;
  return message;
}
}  // namespace

IOException::IOException(std::string_view text, std::string_view fileName, std::string cause)
    : exception(FileMessage(text, fileName)), cause_(std::move(cause)) {
  // Logging in the base constructor covers every derived kind, since each of them builds an
  // IOException.
  PrintDbgLog();
}

void IOException::PrintDbgLog() const {
  utils::Log line(utils::Log::Warning);
  line << what();
  // The cause goes only to the log, after "; ", and is skipped when empty.
  if (!cause_.empty()) line << "; " << cause_;
}

CorruptedDataException::CorruptedDataException(std::string_view what, std::string_view fileName)
    : IOException(std::string("Corrupted data: ").append(what), fileName) {}

SystemIOException::SystemIOException(std::string_view text, std::string_view fileName, int error)
    : IOException(text, fileName, SystemError(error)) {}

void ThrowCorrupted(std::string_view what, std::string_view fileName) {
  throw CorruptedDataException(what, fileName);
}

std::string SystemError(int error) {
  return std::string("Last error = ") + std::strerror(error);
}

std::string PastTheEnd(uint64_t pos, uint64_t n, uint64_t size) {
  return std::to_string(n) + " bytes at " + std::to_string(pos) + " lie past the end of " +
         std::to_string(size);
}

}  // namespace kvist
