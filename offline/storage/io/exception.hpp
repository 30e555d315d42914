// Exceptions of the index file layer; every I/O kind logs a warning line when made.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kvist {

class exception : public std::exception {
 public:
  explicit exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  virtual void anchor() const {}

 private:
  std::string message_;
};

class IOException : public exception {
 public:
  IOException(std::string_view text, std::string_view fileName);
  void PrintDbgLog() const;
};

// Section bytes that contradict their own format (untrusted files).
class CorruptedDataException : public IOException {
 public:
  CorruptedDataException(std::string_view what, std::string_view fileName);
};

// Throws CorruptedDataException; kept out of line so checks stay cheap.
[[noreturn]] void ThrowCorrupted(std::string_view what, std::string_view fileName = {});

}  // namespace kvist
