// The sample's command line: which session to run, against what, and how to
// print it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <lumora/platform/common/expected.hpp>

namespace sample {

// The environment variable that holds the access token for online search.
inline constexpr const char* kAccessTokenVariable = "LUMORA_ACCESS_TOKEN";

struct SampleOptions {
  bool interactive = false;
  bool json = false;
  bool help = false;
  // Online search against this service instead of offline search.
  std::optional<std::string> onlineBaseUrl;
  // The region package searched offline.
  std::filesystem::path region;
};

// Reads the environment through `getenv` (tests of the parser pass their own).
using Environment = std::function<const char*(const char*)>;

// The region package scripts/demo builds:
// ${XDG_CACHE_HOME:-$HOME/.cache}/lumora/demo-region-package.
std::filesystem::path defaultRegionFolder(const Environment& getenv);

// The options, or a message saying what is wrong with the command line.
lumora::common::Expected<SampleOptions, std::string> parseOptions(int argc, const char* const* argv,
                                                                  const Environment& getenv);

std::string usageText(const std::string& program);

}  // namespace sample
