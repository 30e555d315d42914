#include "offline/storage/io/exception.hpp"

#include <cerrno>
#include <cstring>

#include "offline/storage/util/log.hpp"

namespace kvist {

namespace {
std::string FileMessage(std::string_view text, std::string_view fileName) {
  std::string message(text);
  message += " for file: ";
  message += fileName;
  return message;
}
}  // namespace

IOException::IOException(std::string_view text, std::string_view fileName)
    : exception(FileMessage(text, fileName)) {
  PrintDbgLog();
}

void IOException::PrintDbgLog() const {
  const int error = errno;
  utils::Log(utils::Log::Warning) << what() << "; Last error = " << std::strerror(error);
}

CorruptedDataException::CorruptedDataException(std::string_view what, std::string_view fileName)
    : IOException(std::string("Corrupted data: ").append(what), fileName) {}

void ThrowCorrupted(std::string_view what, std::string_view fileName) {
  throw CorruptedDataException(what, fileName);
}

}  // namespace kvist
