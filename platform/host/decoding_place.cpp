/*
 * Spells out a decoder's coding path only when asked: the shared base path the root was given,
 * then each step, inline or spilled, turned back into a key or a position.
 */
#include "lumora/platform/host/decoding_place.hpp"

#include <string>

namespace lumora::host {

DecodingPlace::DecodingPlace(const CodingPath& path) {
  if (!path.empty()) base_ = std::make_shared<const CodingPath>(path);
}

// Reached once count_ is 8: the eight inline steps are first copied into spilled_, so it then
// holds all nine steps, and steps() switches to it because count_ exceeds kInlineSteps.
void DecodingPlace::spill(Step step) {
  if (count_ == kInlineSteps) spilled_.assign(inline_.begin(), inline_.end());
  spilled_.push_back(step);
  ++count_;
}

CodingPath DecodingPlace::path() const {
  CodingPath path = base_ ? *base_ : CodingPath();
  path.reserve(path.size() + count_ + 1);
  // A step with no key text is a position; otherwise sizeOrIndex is the length of the tree's key
  // text.
  for (const Step* step = steps(); step != steps() + count_; ++step) {
    path.push_back(step->key ? CodingKey::key(std::string(step->key, step->sizeOrIndex))
                             : CodingKey::index(step->sizeOrIndex));
  }
  return path;
}

CodingPath DecodingPlace::pathTo(CodingKey last) const {
  CodingPath longer = path();
  longer.push_back(std::move(last));
  return longer;
}

}  // namespace lumora::host
