// What the user says about a result, as input of a feedback event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/model/geometry.hpp"

namespace lumora::search {

struct FeedbackProperties {
  std::string feedbackReason;
  std::optional<std::string> feedbackText;
  std::optional<std::vector<uint8_t>> screenshot;
  std::optional<Point> reportLocation;
  std::optional<std::string> appUserId;
  std::optional<std::string> appSessionId;
  std::optional<std::string> feedbackId;
  bool isTest = false;
  bool operator==(const FeedbackProperties&) const = default;
};

}  // namespace lumora::search
