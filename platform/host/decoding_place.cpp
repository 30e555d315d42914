#include "lumora/platform/host/decoding_place.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace lumora::host {

DecodingPlace::DecodingPlace(const CodingPath& path) {
  if (!path.empty()) base_ = std::make_shared<const CodingPath>(path);
}

DecodingPlace::DecodingPlace(const DecodingPlace& other)
    : base_(other.base_), count_(other.count_), spilled_(other.spilled_) {
  if (count_ <= kInlineSteps) std::copy_n(other.inline_.begin(), count_, inline_.begin());
}

DecodingPlace::DecodingPlace(DecodingPlace&& other) noexcept
    : base_(std::move(other.base_)), count_(other.count_), spilled_(std::move(other.spilled_)) {
  if (count_ <= kInlineSteps) std::copy_n(other.inline_.begin(), count_, inline_.begin());
}

DecodingPlace& DecodingPlace::operator=(const DecodingPlace& other) {
  if (this != &other) *this = DecodingPlace(other);
  return *this;
}

DecodingPlace& DecodingPlace::operator=(DecodingPlace&& other) noexcept {
  if (this == &other) return *this;
  base_ = std::move(other.base_);
  count_ = other.count_;
  spilled_ = std::move(other.spilled_);
  if (count_ <= kInlineSteps) std::copy_n(other.inline_.begin(), count_, inline_.begin());
  return *this;
}

DecodingPlace DecodingPlace::withKey(std::string_view key) const {
  return with({key.data(), key.size()});
}

DecodingPlace DecodingPlace::withIndex(size_t index) const {
  return with({nullptr, index});
}

DecodingPlace DecodingPlace::with(Step step) const {
  DecodingPlace below = *this;
  if (count_ < kInlineSteps) {
    below.inline_[count_] = step;
  } else {
    if (count_ == kInlineSteps) below.spilled_.assign(inline_.begin(), inline_.end());
    below.spilled_.push_back(step);
  }
  ++below.count_;
  return below;
}

CodingPath DecodingPlace::path() const {
  CodingPath path = base_ ? *base_ : CodingPath();
  path.reserve(path.size() + count_ + 1);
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
