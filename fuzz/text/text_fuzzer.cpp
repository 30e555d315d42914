// Fuzzes the search key, the house-number split, the highlight ranges and the
// UTF-8 repair with arbitrary bytes. Input: byte 0 picks the edit tolerance, the rest is the
// text; for highlights it is split at the first line feed into query and name.
// Malformed UTF-8 may only raise the documented range error.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lumora/text/highlights.hpp"
#include "lumora/text/house_number.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/utf.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool isUtf8(std::string_view text) {
  try {
    strings::toUtf32(text);
    return true;
  } catch (const std::range_error&) {
    return false;
  }
}

template <typename Call>
void expectRangeErrorUnlessValid(bool valid, Call call) {
  try {
    call();
    require(valid);
  } catch (const std::range_error&) {
    require(!valid);
  }
}

void checkSearchKey(const std::string& text, bool valid) {
  expectRangeErrorUnlessValid(valid, [&] {
    const std::string key = strings::normalize(text);
    require(key == strings::toUtf8(strings::NormalizeAndSimplify(strings::toUtf32(text))));
    require(strings::normalize(key) == key);
  });
}

void checkHouseNumber(std::string_view text, bool valid) {
  expectRangeErrorUnlessValid(valid, [&] {
    const auto [number, street] = strings::splitHNandStreet(text);
    const auto inside = [&](std::string_view part) {
      return part.empty() ||
             (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    };
    require(inside(number) && inside(street));
  });
}

void checkHighlights(const std::string& query, const std::string& name, std::uint32_t k) {
  expectRangeErrorUnlessValid(isUtf8(query) && isUtf8(name), [&] {
    const auto offsets = strings::getHighlights(query, name, k);
    const std::size_t length = strings::toUtf32(name).size();
    require(offsets.size() % 2 == 0);
    std::uint32_t previousEnd = 0;
    for (std::size_t i = 0; i < offsets.size(); i += 2) {
      require(offsets[i] >= previousEnd && offsets[i] < offsets[i + 1] && offsets[i + 1] <= length);
      previousEnd = offsets[i + 1];
    }
  });
}

// The repair always gives UTF-8 and leaves UTF-8 as it is.
void checkRepair(const std::string& text, bool valid) {
  const std::string repaired = strings::validUtf8(text);
  require(isUtf8(repaired));
  require(!valid || repaired == text);
}

// Any 32-bit values, above U+10FFFF included, make a key that is a fixed point.
void checkCodePoints(const std::uint8_t* data, std::size_t size) {
  std::u32string text(size / 4, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char32_t>(data[4 * i]) | static_cast<char32_t>(data[4 * i + 1]) << 8 |
              static_cast<char32_t>(data[4 * i + 2]) << 16 |
              static_cast<char32_t>(data[4 * i + 3]) << 24;
  }
  const std::u32string key = strings::NormalizeAndSimplify(text);
  require(strings::NormalizeAndSimplify(key) == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t k = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool valid = isUtf8(text);

  checkSearchKey(text, valid);
  checkHouseNumber(text, valid);
  checkRepair(text, valid);
  const std::size_t lineFeed = text.find('\n');
  if (lineFeed == std::string::npos) {
    checkHighlights(text, text, k);
  } else {
    checkHighlights(text.substr(0, lineFeed), text.substr(lineFeed + 1), k);
  }
  checkCodePoints(data + 1, size - 1);
  return 0;
}
