// The application's own helpers. Their names are those of the library's
// internal functions, variables and classes (one or more in each internal
// namespace), with other meanings: the application must get these, and the
// library must keep its own, or the offline search fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strings {
bool startsWith(std::string_view text, std::string_view prefix);
std::string normalize(const std::string& text);
}  // namespace strings

namespace search {
// Named like the library's query tokenizer, laid out differently.
class Tokenizer {
 public:
  void Set(std::string_view text);
  std::vector<std::string> Tokenize(std::string_view text);

 private:
  char separator_ = ',';
};
}  // namespace search

namespace kvist {
template <typename T>
struct PointT {
  T x;
  T y;
};
void ThrowCorrupted(std::string_view what, std::string_view where);
namespace io {
std::size_t CacheLogSlots(std::size_t bytes);
}
}  // namespace kvist

namespace api {
double DistanceMetres(const kvist::PointT<double>& from, const kvist::PointT<double>& to);
}

namespace succinct::broadword {
extern const std::uint8_t kSelectInByte[4];
}

namespace vobr::util {
struct CompressMetaInfo {
  static std::string ExtractCountryCode(std::string_view name);
};
}  // namespace vobr::util

namespace ds::trie {
struct BandRow {
  std::uint32_t Cap() const;
  std::uint32_t cap = 3;
};
}  // namespace ds::trie

namespace ind {
struct NamesSearchIndex {
  static std::uint32_t GetErrorsCount(std::u32string_view token);
};
}  // namespace ind

namespace utils {
class Log {
 public:
  explicit Log(unsigned char level);
  ~Log();
  void Flush();
  int flushed = 0;
};
}  // namespace utils

namespace fext {
extern const char* META;
}

namespace idset {
extern const std::uint32_t kMaxErrors;
std::uint32_t IdOf(std::uint32_t value);
}  // namespace idset

// Calls every helper; false when one of them is not the application's.
bool ownHelpersAnswer();
