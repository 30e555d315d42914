// What the telemetry tests share: a platform client that keeps every event
// text it is given, and an independent JSON reader to take events apart.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lumora/model/platform_client.hpp"

namespace lumora::search::test {

// One event as the client received it; `deferral` holds the value passed to postDeferredEvent.
struct PostedEvent {
  std::string text;
  std::optional<uint64_t> deferral;  // absent: posted for immediate sending
};

// Only the two event methods keep anything. httpRequest returns 0 without calling its callback,
// and scheduled tasks are dropped, so nothing run through them ever happens.
class RecordingPlatformClient final : public PlatformClient {
 public:
  uint64_t httpRequest(const std::string&, std::optional<std::vector<uint8_t>>, const std::string&,
                       HttpCallback) override {
    return 0;
  }
  void cancelRequest(uint64_t) override {}
  void postEvent(const std::string& eventJson) override { record({eventJson, std::nullopt}); }
  void postDeferredEvent(const std::string& eventJson, uint64_t deferral) override {
    record({eventJson, deferral});
  }
  void log(LogLevel, const std::string&) override {}
  void scheduleTask(std::function<void()>, uint32_t) override {}

  // Returns a copy taken under the lock, so a test can read while other threads still post.
  std::vector<PostedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(PostedEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  mutable std::mutex mutex_;
  std::vector<PostedEvent> events_;
};

// Parses `text`, which must be one JSON object.
inline rapidjson::Document parseObject(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  EXPECT_FALSE(document.HasParseError()) << text;
  EXPECT_TRUE(document.IsObject()) << text;
  // A bad text is reported through the expectations above. The document is then replaced by an
  // empty object, so callers can go on asking for members and simply find none.
  if (document.HasParseError() || !document.IsObject()) document.SetObject();
  return document;
}

// Member names in the order the text holds them.
inline std::vector<std::string> memberNames(const rapidjson::Value& object) {
  std::vector<std::string> names;
  // Built from pointer and length, so a name with a zero byte inside keeps its full length.
  for (const auto& member : object.GetObject())
    names.emplace_back(member.name.GetString(), member.name.GetStringLength());
  return names;
}

inline std::string text(const rapidjson::Value& value) {
  // A non-string becomes a marker text, so the comparison fails with a readable value.
  return value.IsString() ? std::string(value.GetString(), value.GetStringLength())
                          : std::string("<not a string>");
}

inline std::vector<std::string> texts(const rapidjson::Value& array) {
  std::vector<std::string> values;
  for (const auto& item : array.GetArray())
    values.push_back(text(item));
  return values;
}

inline std::vector<double> numbers(const rapidjson::Value& array) {
  std::vector<double> values;
  for (const auto& item : array.GetArray())
    values.push_back(item.IsNumber() ? item.GetDouble() : -999.0);
  return values;
}

// "%FT%T%z", e.g. 2024-05-01T13:45:10+0200.
inline constexpr const char* kCreatedPattern =
    "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{4}$";
// Lowercase hex only: a UUID written in uppercase does not match.
inline constexpr const char* kUuidPattern =
    "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$";

}  // namespace lumora::search::test
