// A headless segmented control: how many segments it offers and which one
// is selected, if any.
#pragma once

namespace LumoraSearch {

struct SegmentedControl {
  static constexpr int kNoSegment = -1;

  int numberOfSegments = 0;
  int selectedSegmentIndex = kNoSegment;
};

}  // namespace LumoraSearch
