/*
 * Parses the sample's command line into SampleOptions and builds its usage text. The region starts
 * as the demo package under the cache folder, and --region replaces it. Flags are read left to
 * right, a repeated flag overriding the earlier one, and the first unknown flag or missing value
 * ends parsing with a message.
 */
#include "samples/sample_options.hpp"

#include <string_view>

namespace sample {

std::filesystem::path defaultRegionFolder(const Environment& getenv) {
  std::filesystem::path cache;
  // XDG_CACHE_HOME counts only when it is an absolute path; otherwise $HOME/.cache is used, and
  // with no HOME a relative .cache in the working directory.
  if (const char* home = getenv("XDG_CACHE_HOME"); home != nullptr && *home == '/')
    cache = home;
  else if (const char* user = getenv("HOME"); user != nullptr && *user != '\0')
    cache = std::filesystem::path(user) / ".cache";
  else
    cache = ".cache";
  return cache / "lumora" / "demo-region-package";
}

lumora::common::Expected<SampleOptions, std::string> parseOptions(int argc, const char* const* argv,
                                                                  const Environment& getenv) {
  SampleOptions options;
  options.region = defaultRegionFolder(getenv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Consumes the next argument by advancing i, so the loop never reads a flag's value as a flag;
    // at the last argument it returns nothing.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (flag == "--interactive") {
      options.interactive = true;
    } else if (flag == "--json") {
      options.json = true;
    } else if (flag == "--help" || flag == "-h") {
      // Help does not stop parsing, so a later bad argument still returns an error instead of the
      // help text.
      options.help = true;
    } else if (flag == "--online" || flag == "--region") {
      auto given = value();
      // An empty value is refused like a missing one.
      if (!given || given->empty())
        return lumora::common::makeUnexpected(std::string(flag) + " needs a value");
      if (flag == "--online")
        options.onlineBaseUrl = std::move(*given);
      else
        options.region = std::move(*given);
    } else {
      return lumora::common::makeUnexpected("unknown argument " + std::string(flag));
    }
  }
  return options;
}

std::string usageText(const std::string& program) {
  return "usage: " + program +
         " [--interactive] [--json] [--region PATH | --online BASE_URL]\n"
         "  Types a few queries into the search engine and prints each keystroke's\n"
         "  suggestions, then selects one and shows the result and the search history.\n"
         "  --interactive     read queries from the terminal, one a line, instead\n"
         "  --region PATH     the region package searched offline (default: the demo\n"
         "                    region that scripts/demo builds)\n"
         "  --online URL      search the web service at URL instead, with the access\n"
         "                    token in " +
         std::string(kAccessTokenVariable) +
         "\n"
         "  --json            print one JSON object a line\n";
}

}  // namespace sample
