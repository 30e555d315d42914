/*
 * Builds sized images from core photo records and gives both image types hashing and keyed coding.
 * The hashes mix the fields that equality compares, in field order. Coding writes "url" only when
 * it is present, and always writes the size and the size list.
 */
#include "lumora/api/values/image.hpp"

#include "lumora/api/values/hashing.hpp"

namespace LumoraSearch {

SizedImage SizedImage::fromCore(const CoreImageInfoProtocol& core) {
  // Pixel counts become doubles for the host size; the URL is whatever Url::fromString makes of
  // the core text.
  return {lumora::host::Url::fromString(core.url()),
          {static_cast<double>(core.width()), static_cast<double>(core.height())}};
}

}  // namespace LumoraSearch

using LumoraSearch::Image;
using LumoraSearch::SizedImage;

size_t std::hash<SizedImage>::operator()(const SizedImage& image) const {
  size_t seed = 0;
  // The presence mark comes first, so an absent URL and a present one hash differently before the
  // size is mixed in.
  LumoraSearch::hashOptional(seed, image.url, std::hash<lumora::host::Url>{});
  LumoraSearch::hashCombine(seed, LumoraSearch::hashDouble(image.size.width));
  LumoraSearch::hashCombine(seed, LumoraSearch::hashDouble(image.size.height));
  return seed;
}

size_t std::hash<Image>::operator()(const Image& image) const {
  // Seeding with the count keeps lists of different length apart before each size's hash is
  // combined in order.
  size_t seed = image.sizes().size();
  for (const auto& size : image.sizes())
    LumoraSearch::hashCombine(seed, std::hash<SizedImage>{}(size));
  return seed;
}

void lumora::host::Coding<SizedImage>::encode(const Encoder& encoder, const SizedImage& value) {
  auto keyed = encoder.keyed();
  keyed.encodeIfPresent("url", value.url);
  keyed.encode("size", value.size);
}

SizedImage lumora::host::Coding<SizedImage>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  SizedImage image;
  // A missing "url" key decodes as absent, while "size" must be present.
  image.url = keyed.decodeIfPresent<Url>("url");
  image.size = keyed.decode<Size>("size");
  return image;
}

void lumora::host::Coding<Image>::encode(const Encoder& encoder, const Image& value) {
  encoder.keyed().encode("sizes", value.sizes());
}

Image lumora::host::Coding<Image>::decode(const Decoder& decoder) {
  return Image(decoder.keyed().decode<std::vector<SizedImage>>("sizes"));
}
