// The offline engine's diagnostic log: one object gathers one line and hands
// it to the common log (category kCategory) when it ends, so it reaches the
// application's logger like every other line of the library.
#pragma once

#include <cstdint>
#include <sstream>

namespace utils {

class Log {
 public:
  static constexpr uint8_t Error = 0;
  static constexpr uint8_t Warning = 1;
  static constexpr uint8_t Plain = 2;
  static constexpr uint8_t Silent = 3;
  static constexpr const char* kCategory = "offline-index";

  explicit Log(uint8_t level);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  template <class T>
  Log& operator<<(const T& value) {
    if (!silent_) stream_ << value;
    return *this;
  }

  // Writes what was gathered so far as a line of its own and empties it.
  void Flush();

 private:
  std::ostringstream stream_;
  uint8_t level_;
  bool silent_;
};

}  // namespace utils
