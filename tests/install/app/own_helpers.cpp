/*
 * Gives each helper declared in own_helpers.hpp a small answer easy to tell apart, and
 * ownHelpersAnswer calls all of them and checks each answer, so a call that reached any other
 * definition of the same name makes it return false.
 */
#include "own_helpers.hpp"

#include <cmath>
#include <stdexcept>

namespace strings {
// Case-blind, unlike the library's.
bool startsWith(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  return true;
}
std::string normalize(const std::string& text) {
  return "[" + text + "]";
}
}  // namespace strings

namespace search {
void Tokenizer::Set(std::string_view text) {
  // Only the first character counts; an empty text gives ','.
  separator_ = text.empty() ? ',' : text[0];
}
std::vector<std::string> Tokenizer::Tokenize(std::string_view text) {
  // Starting from one empty part, each separator opens another, so 'a;b' with ';' gives two parts
  // and an empty text gives one.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator_)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}
}  // namespace search

namespace kvist {
void ThrowCorrupted(std::string_view what, std::string_view where) {
  throw std::runtime_error("application: " + std::string(what) + " in " + std::string(where));
}
namespace io {
std::size_t CacheLogSlots(std::size_t bytes) {
  return bytes + 1;
}
}  // namespace io
}  // namespace kvist

namespace api {
double DistanceMetres(const kvist::PointT<double>& from, const kvist::PointT<double>& to) {
  return std::hypot(to.x - from.x, to.y - from.y);
}
}  // namespace api

namespace succinct::broadword {
const std::uint8_t kSelectInByte[4] = {9, 9, 9, 9};
}

namespace vobr::util {
std::string CompressMetaInfo::ExtractCountryCode(std::string_view) {
  return "application";
}
}  // namespace vobr::util

namespace ds::trie {
std::uint32_t BandRow::Cap() const {
  return cap * 2;
}
}  // namespace ds::trie

namespace ind {
std::uint32_t NamesSearchIndex::GetErrorsCount(std::u32string_view) {
  return 99;
}
}  // namespace ind

namespace utils {
Log::Log(unsigned char) {}
Log::~Log() = default;
void Log::Flush() {
  ++flushed;
}
}  // namespace utils

namespace fext {
const char* META = "application metadata";
}

namespace idset {
const std::uint32_t kMaxErrors = 1000;
std::uint32_t IdOf(std::uint32_t value) {
  return value + kMaxErrors;
}
}  // namespace idset

bool ownHelpersAnswer() {
  search::Tokenizer tokenizer;
  tokenizer.Set(";");
  utils::Log log(0);
  log.Flush();
  bool threw = false;
  try {
    kvist::ThrowCorrupted("a", "b");
  } catch (const std::runtime_error&) {
    threw = true;
  }
  // The expected numbers follow from the definitions above: 1 + 1 = 2 slots, a 3-4-5 triangle
  // gives 5, the default cap 3 doubles to 6, and 1 + 1000 = 1001; flushed is 1 after the single
  // Flush.
  return strings::startsWith("Lumora", "lu") && strings::normalize("a") == "[a]" &&
         tokenizer.Tokenize("a;b").size() == 2 && threw && kvist::io::CacheLogSlots(1) == 2 &&
         api::DistanceMetres({0, 0}, {3, 4}) == 5 && succinct::broadword::kSelectInByte[0] == 9 &&
         vobr::util::CompressMetaInfo::ExtractCountryCode("x") == "application" &&
         ds::trie::BandRow{}.Cap() == 6 && ind::NamesSearchIndex::GetErrorsCount(U"x") == 99 &&
         log.flushed == 1 && std::string_view(fext::META) == "application metadata" &&
         idset::IdOf(1) == 1001;
}
