// One photo of a place as the list of its available sizes.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lumora/api/values/core_image_info_protocol.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

// One size of a photo: its address and its dimensions, made from a core record by fromCore.
struct SizedImage {
  // Absent when the core's address is not a valid URL.
  std::optional<lumora::host::Url> url;
  // The core's pixel width and height, held as doubles.
  lumora::host::Size size;

  static SizedImage fromCore(const CoreImageInfoProtocol& core);
  // Compares url and size, the same fields that std::hash mixes.
  bool operator==(const SizedImage&) const = default;
};

// Equality compares the whole list of sizes.
class Image {
 public:
  // The sizes keep the given order, and both equality and hashing depend on that order.
  explicit Image(std::vector<SizedImage> sizes) : sizes_(std::move(sizes)) {}
  const std::vector<SizedImage>& sizes() const { return sizes_; }
  bool operator==(const Image&) const = default;

 private:
  std::vector<SizedImage> sizes_;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SizedImage> {
  static void encode(const Encoder& encoder, const LumoraSearch::SizedImage& value);
  static LumoraSearch::SizedImage decode(const Decoder& decoder);
};

template <>
struct lumora::host::Coding<LumoraSearch::Image> {
  static void encode(const Encoder& encoder, const LumoraSearch::Image& value);
  static LumoraSearch::Image decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SizedImage> {
  size_t operator()(const LumoraSearch::SizedImage& image) const;
};

template <>
struct std::hash<LumoraSearch::Image> {
  size_t operator()(const LumoraSearch::Image& image) const;
};
