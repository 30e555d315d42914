/*
 * Reads the process's command line from /proc/self/cmdline, splitting it at NUL bytes, and parses
 * the kernel release from uname into up to three numbers.
 */
#include "lumora/platform/host/process_info.hpp"

#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace lumora::host {

std::vector<std::string> ProcessInfo::arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    // The last argument may lack its NUL. A file that cannot be read gives empty text and no
    // arguments.
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return arguments;
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  int64_t numbers[3] = {0, 0, 0};
  const char* cursor = name.release;
  for (auto& number : numbers) {
    // Parsing stops at the first non-digit or non-dot: "6.8.0-45-generic" gives 6, 8, 0; "5.15"
    // gives 5, 15, 0.
    if (!std::isdigit(static_cast<unsigned char>(*cursor))) break;
    // Release numbers are small; stop before a digit run could overflow.
    for (int digits = 0; std::isdigit(static_cast<unsigned char>(*cursor)); ++cursor, ++digits) {
      // Digits past the twelfth are skipped, so a number stays below 10^12.
      if (digits < 12) number = number * 10 + (*cursor - '0');
    }
    if (*cursor != '.') break;
    ++cursor;
  }
  return {numbers[0], numbers[1], numbers[2]};
}

}  // namespace lumora::host
