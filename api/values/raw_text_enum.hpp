// Enumerations whose text form (and stored form) is a fixed raw text per
// case, the cases numbered from 0 in declaration order.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch {

template <typename E, size_t N>
std::optional<E> caseFromRawText(const std::array<std::string_view, N>& texts,
                                 std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <typename E, size_t N>
struct RawTextCoding {
  static void encode(const lumora::host::Encoder& encoder, E value,
                     const std::array<std::string_view, N>& texts) {
    encoder.encode(std::string(texts[static_cast<size_t>(value)]));
  }
  // Data corrupted for a text that names no case.
  static E decode(const lumora::host::Decoder& decoder,
                  const std::array<std::string_view, N>& texts, std::string_view typeName) {
    const auto text = decoder.decode<std::string>();
    if (auto value = caseFromRawText<E>(texts, text)) return *value;
    decoder.throwDataCorrupted("Cannot initialize " + std::string(typeName) +
                               " from invalid String value " + text);
  }
};

// The tagged-variant reading failure: "Unabled to decode enum." at `decoder`.
[[noreturn]] inline void throwUndecodableEnum(const lumora::host::Decoder& decoder) {
  decoder.throwDataCorrupted("Unabled to decode enum.");
}

}  // namespace LumoraSearch
