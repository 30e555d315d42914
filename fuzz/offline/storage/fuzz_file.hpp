// Fuzz input as a real index file: bytes in an anonymous memory file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "lumora/offline/storage/io/exception.hpp"

namespace fuzzing {

class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("index", 0)) {
    if (fd_ < 0 || ::write(fd_, data, size) != static_cast<ssize_t>(size)) std::terminate();
  }
  ~MemoryFile() { ::close(fd_); }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Malformed input must end in the file layer's exceptions (or the two the
// readers document); anything else escapes and is reported as a finding.
template <class Fn>
void ExpectOnlyFileErrors(Fn&& fn) {
  try {
    fn();
  } catch (const kvist::exception&) {
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error&) {
  }
}

}  // namespace fuzzing
