/*
 * Each Log gathers text and, on Flush or destruction, hands it to the common log as error, warning
 * or info; levels from Silent up drop everything.
 */
#include "lumora/offline/storage/util/log.hpp"

#include "lumora/platform/common/log.hpp"

namespace utils {

Log::Log(uint8_t level) : level_(level), silent_(level >= Silent) {
  stream_.precision(12);
}

Log::~Log() {
  Flush();
}

void Log::Flush() {
  const std::string text = stream_.str();
  if (silent_ || text.empty()) return;
  stream_.str({});
  switch (level_) {
    case Error:
      lumora::common::Log::error(text, kCategory);
      break;
    case Warning:
      lumora::common::Log::warning(text, kCategory);
      break;
    default:
      lumora::common::Log::info(text, kCategory);
  }
}

}  // namespace utils
