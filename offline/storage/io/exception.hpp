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
  // `cause` says what failed underneath (see SystemError, PastTheEnd); it
  // goes to the warning line, after the message, and not into what().
  IOException(std::string_view text, std::string_view fileName, std::string cause = {});
  void PrintDbgLog() const;

 private:
  std::string cause_;
};

// Section bytes that contradict their own format (untrusted files).
class CorruptedDataException : public IOException {
 public:
  CorruptedDataException(std::string_view what, std::string_view fileName);
};

// A system call on the file failed (EIO, ENOMEM): the file may be whole and
// the same call may succeed later, unlike data that contradicts its format.
class SystemIOException : public IOException {
 public:
  SystemIOException(std::string_view text, std::string_view fileName, int error);
};

// Throws CorruptedDataException; kept out of line so checks stay cheap.
[[noreturn]] void ThrowCorrupted(std::string_view what, std::string_view fileName = {});

// The cause of a failed system call: "Last error = " and the system's text
// for `error`, which the caller saved right after the call.
std::string SystemError(int error);
// The cause of a read that does not fit: `n` bytes at `pos` of `size`.
std::string PastTheEnd(uint64_t pos, uint64_t n, uint64_t size);

}  // namespace kvist
