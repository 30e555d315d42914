// Where a decoder stands in a value tree: the keys and positions that lead
// to its value from the root, after the coding path the root was given.
// Kept by value, so a decoder may outlive the containers it came from; the
// keys are the tree's own text, and the tree outlives every decoder. Usual
// depths fit inline, so copying a place allocates nothing, and the coding
// path is spelled out only when an error needs it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "lumora/platform/host/coding_error.hpp"

namespace lumora::host {

class DecodingPlace {
 public:
  // The root, reached by `path`.
  explicit DecodingPlace(const CodingPath& path);

  // One step below `above`, built where it is kept; `key` is the tree's
  // text.
  DecodingPlace(const DecodingPlace& above, std::string_view key) : DecodingPlace(above) {
    push({key.data(), key.size()});
  }
  DecodingPlace(const DecodingPlace& above, size_t index) : DecodingPlace(above) {
    push({nullptr, index});
  }

  CodingPath path() const;
  // The path to `last`, one step below this place.
  CodingPath pathTo(CodingKey last) const;

 private:
  // A key's text, or a position where there is no text.
  struct Step {
    const char* key = nullptr;
    size_t sizeOrIndex = 0;
  };
  static constexpr size_t kInlineSteps = 8;

  void push(Step step) {
    if (count_ < kInlineSteps) {
      inline_[count_++] = step;
    } else {
      spill(step);
    }
  }
  void spill(Step step);
  const Step* steps() const { return count_ > kInlineSteps ? spilled_.data() : inline_.data(); }

  // Shared by every place below a root given a path; none for a bare root.
  std::shared_ptr<const CodingPath> base_;
  size_t count_ = 0;
  std::array<Step, kInlineSteps> inline_{};
  // All the steps, once they no longer fit inline.
  std::vector<Step> spilled_;
};

}  // namespace lumora::host
