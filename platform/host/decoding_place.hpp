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
  // Copies the steps in use alone: a place is copied at every value read.
  DecodingPlace(const DecodingPlace& other);
  DecodingPlace& operator=(const DecodingPlace& other);
  DecodingPlace(DecodingPlace&& other) noexcept;
  DecodingPlace& operator=(DecodingPlace&& other) noexcept;
  ~DecodingPlace() = default;

  // One step further down; `key` is the tree's text.
  DecodingPlace withKey(std::string_view key) const;
  DecodingPlace withIndex(size_t index) const;

  CodingPath path() const;
  // The path to `last`, one step below this place.
  CodingPath pathTo(CodingKey last) const;

 private:
  // A key's text, or a position where there is no text.
  struct Step {
    // Set as the step is taken: only the steps in use are read.
    const char* key;
    size_t sizeOrIndex;
  };
  static constexpr size_t kInlineSteps = 8;

  DecodingPlace with(Step step) const;
  const Step* steps() const { return count_ > kInlineSteps ? spilled_.data() : inline_.data(); }

  // Shared by every place below a root given a path; none for a bare root.
  std::shared_ptr<const CodingPath> base_;
  size_t count_ = 0;
  std::array<Step, kInlineSteps> inline_;
  // All the steps, once they no longer fit inline.
  std::vector<Step> spilled_;
};

}  // namespace lumora::host
