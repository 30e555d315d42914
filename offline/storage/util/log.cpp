#include "offline/storage/util/log.hpp"

#include <cstdio>

namespace utils {

Log::Log(uint8_t level) : level_(level), silent_(level >= Silent) {
  if (silent_) return;
  if (level_ == Error) stream_ << "ERROR! ";
  if (level_ == Warning) stream_ << "WARNING! ";
  stream_.precision(12);
}

Log::~Log() {
  if (silent_) return;
  stream_ << '\n';
  Flush();
}

void Log::Flush() {
  const std::string text = stream_.str();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  stream_.str({});
}

}  // namespace utils
