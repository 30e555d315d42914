/*
 * Computes a search key with ICU. The text goes from UTF-8 to UTF-16, then through NFKD; every
 * mark is removed in place, the rest gets default case folding, and the result goes back to UTF-8.
 * In that last step, each code point for which latinAsciiSpelling returns a non-empty spelling is
 * written as that spelling. The three UTF-16 buffers are members that grow as needed and are
 * reused, so all calls on one instance share them.
 */
#include "icu_search_key.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <stdexcept>

#include "lumora/text/latin_to_ascii.hpp"

namespace bench_text {
namespace {

void check(UErrorCode status) {
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
}

// Runs an ICU call that writes into `buffer`, growing it once when too small.
template <typename Call>
int32_t intoBuffer(std::vector<UChar>& buffer, Call call) {
  // On overflow ICU reports the length it needs; the buffer is resized once and the call is
  // retried, and any other failure throws through check.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = call(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buffer.resize(length);
    status = U_ZERO_ERROR;
    length = call(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  }
  check(status);
  return length;
}

}  // namespace

// Each buffer starts at 256 UTF-16 units.
IcuSearchKey::IcuSearchKey() : utf16_(256), decomposed_(256), folded_(256) {
  UErrorCode status = U_ZERO_ERROR;
  nfkd_ = unorm2_getNFKDInstance(&status);
  check(status);
}

std::string IcuSearchKey::operator()(const std::string& text) {
  const int32_t utf16Length = intoBuffer(utf16_, [&](UChar* out, int32_t capacity, UErrorCode* s) {
    int32_t length = 0;
    u_strFromUTF8(out, capacity, &length, text.data(), static_cast<int32_t>(text.size()), s);
    return length;
  });
  int32_t length = intoBuffer(decomposed_, [&](UChar* out, int32_t capacity, UErrorCode* s) {
    return unorm2_normalize(nfkd_, utf16_.data(), utf16Length, out, capacity, s);
  });

  // Drop every mark in place.
  int32_t kept = 0;
  // The compaction writes at kept, which never passes i, so no unit is overwritten before it is
  // read; a surrogate pair is copied whole.
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    const int32_t start = i;
    U16_NEXT(decomposed_.data(), i, length, c);
    // U_GC_M_MASK covers every mark category: nonspacing, spacing and enclosing.
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) {
      for (int32_t j = start; j < i; ++j)
        decomposed_[kept++] = decomposed_[j];
    }
  }

  // Folds only the first kept units, the text with its marks gone.
  length = intoBuffer(folded_, [&](UChar* out, int32_t capacity, UErrorCode* s) {
    return u_strFoldCase(out, capacity, decomposed_.data(), kept, U_FOLD_CASE_DEFAULT, s);
  });

  std::string key;
  key.reserve(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(folded_.data(), i, length, c);
    const std::string_view ascii = strings::detail::latinAsciiSpelling(static_cast<char32_t>(c));
    if (!ascii.empty()) {
      key += ascii;
      continue;
    }
    char bytes[U8_MAX_LENGTH];
    int32_t n = 0;
    // The unsafe append cannot overflow: bytes holds U8_MAX_LENGTH, the most that one code point
    // needs.
    U8_APPEND_UNSAFE(bytes, n, c);
    key.append(bytes, n);
  }
  return key;
}

}  // namespace bench_text
