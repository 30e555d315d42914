/*
 * Runs the per-family repair chain on one parsed FinalResult and decides whether it is kept. apply
 * wraps the caller's result by reference through the private pointer constructor, so each patch
 * edits it in place; the public constructor instead owns a result in owned_, and finish() moves it
 * out. The chain's order matters: patchStreetNames copies names before
 * patchMissingStreetAndAvenueInNames extends them, so copied streets never get the added word.
 * complete() is the final gate on both paths.
 */
#include "lumora/core/results/response_finalizer.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "lumora/text/affixes.hpp"
#include "lumora/text/ascii.hpp"

namespace lumora::search::parser {
namespace {

bool isOnly(const FinalResult& result, ResultType type) {
  // Exactly one type: {Poi, Address} is not only Poi.
  return result.types.size() == 1 && result.types.front() == type;
}

bool hasAsciiDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return strings::IsNumberAscii(static_cast<unsigned char>(c)); });
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c) {
  return isAsciiLetter(c) || strings::IsNumberAscii(static_cast<unsigned char>(c));
}

// Upper-cases the first letter of each space-separated word made only of
// ASCII letters and digits and starting with a letter.
void capitaliseWords(std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + start, end - start);
    // "main" becomes "Main"; "5th" (leading digit), "o'neil" (apostrophe), "main,st" (comma) and
    // any word with non-ASCII bytes are left alone.
    if (isAsciiLetter(word.front()) && std::all_of(word.begin(), word.end(), isAsciiAlnum)) {
      if (text[start] >= 'a' && text[start] <= 'z')
        text[start] = static_cast<char>(text[start] - 'a' + 'A');
    }
    start = end;
  }
}

}  // namespace

void ResponseFinalizer::patchEmptyLanguage() {
  // A language is supplied only when the result has none.
  if (result_.languages.empty()) result_.getLanguage("text", "text");
}

void ResponseFinalizer::patchFullAddress(bool prependName) {
  std::string& fullAddress = result_.address.fullAddress;
  if (fullAddress.empty() || result_.types.empty()) return;
  switch (result_.types.front()) {
    case ResultType::Poi: {
      if (result_.names.empty()) return;
      const std::string& name = result_.names.front();
      const size_t n = name.size();
      // With name "Cafe Luna" (n = 9) and full address "Cafe Luna, 5 High St", the first 11 bytes
      // are erased, leaving "5 High St". A name containing a digit, or nothing left after the ",
      // ", keeps the text whole.
      if (strings::startsWith(fullAddress, name) && !hasAsciiDigit(name) &&
          fullAddress.size() > n + 2 && fullAddress[n] == ',' && fullAddress[n + 1] == ' ') {
        fullAddress.erase(0, n + 2);
      }
      return;
    }
    case ResultType::Category:
    case ResultType::Query:
      // Category and query results end with no full address at all.
      fullAddress.clear();
      return;
    case ResultType::Address:
      // Only the first type decides, so a result typed {Address, Poi} also gets its name
      // prepended, e.g. "12 Main St" + ", " + the old full address.
      if (prependName && !result_.names.empty()) {
        fullAddress = result_.names.front() + ", " + fullAddress;
      }
      return;
    default:
      return;
  }
}

void ResponseFinalizer::patchStreetNames() {
  auto& streets = result_.address.streets;
  if (!isOnly(result_, ResultType::Address)) {
    // Any result that is not only an address gets one street slot per language: extra streets from
    // the context are cut off, and missing slots become empty strings.
    streets.resize(result_.languages.size());
    return;
  }
  streets = result_.names;
  const std::string& houseNumber = result_.address.houseNumber;
  if (houseNumber.empty()) return;
  for (std::string& street : streets) {
    // Each street copied from a name loses the house number from its start, or failing that from
    // its end.
    if (!strings::erase_from_beg(street, houseNumber)) strings::erase_from_end(street, houseNumber);
  }
}

void ResponseFinalizer::patchCapitalStreetNames() {
  if (!isOnly(result_, ResultType::Poi)) return;
  for (std::string& street : result_.address.streets)
    capitaliseWords(street);
}

void ResponseFinalizer::patchMissingStreetAndAvenueInNames() {
  // The comparison is exact and case-sensitive, so "street" or "St." do not match.
  static constexpr std::array<std::string_view, 4> kStreetWords = {"Ave", "Avenue", "St", "Street"};
  const std::string& description = result_.descrAddress;
  if (!isOnly(result_, ResultType::Poi) || description.empty() || result_.names.empty()) return;
  const size_t comma = description.find(',');
  if (comma == std::string::npos) return;
  for (std::string& name : result_.names) {
    const size_t n = name.size();
    // The name must be a prefix of the description that ends before its first comma.
    if (n >= comma || !strings::startsWith(description, name)) continue;
    // The byte right after the name is passed over, whatever it is.
    const std::string_view word = std::string_view(description).substr(n + 1, comma - n - 1);
    if (std::find(kStreetWords.begin(), kStreetWords.end(), word) != kStreetWords.end()) {
      name += ' ';
      name += word;
    }
  }
}

bool ResponseFinalizer::complete() const {
  const size_t languages = result_.languages.size();
  // Each context entry must match the language count too, not only the names.
  if (result_.names.size() != languages) return false;
  return std::all_of(result_.address.context.begin(), result_.address.context.end(),
                     [&](const auto& entry) { return entry.names.size() == languages; });
}

std::optional<FinalResult> ResponseFinalizer::finish() && {
  if (!complete()) return std::nullopt;
  return std::move(result_);
}

bool ResponseFinalizer::apply(ApiType family, FinalResult& result) {
  ResponseFinalizer finalizer(&result);
  finalizer.patchEmptyLanguage();
  // Geocoding keeps an address's full address without the name; Autofill and Lookout skip
  // patchFullAddress. A family outside these four gets only the language patch.
  switch (family) {
    case ApiType::Geocoding:
      finalizer.patchFullAddress(false);
      finalizer.patchStreetNames();
      break;
    case ApiType::Omni:
      finalizer.patchFullAddress(true);
      finalizer.patchStreetNames();
      finalizer.patchCapitalStreetNames();
      finalizer.patchMissingStreetAndAvenueInNames();
      break;
    case ApiType::Autofill:
      finalizer.patchStreetNames();
      break;
    case ApiType::Lookout:
      finalizer.patchStreetNames();
      finalizer.patchCapitalStreetNames();
      finalizer.patchMissingStreetAndAvenueInNames();
      break;
  }
  // On false the result keeps whatever patches ran, and the caller discards it.
  return finalizer.complete();
}

}  // namespace lumora::search::parser
