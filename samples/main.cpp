// lumora_sample: the README's tour of the library through its public layer.
// Types a few queries into a SearchEngine (offline over the demo region by
// default, or online against a service), printing each keystroke's
// suggestions and time, then selects one and shows the result and the
// search history. See usageText() for the flags.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <lumora/api/logging/logger.hpp>
#include <lumora/platform/common/cleanup_manager.hpp>
#include <lumora/platform/host/main_queue.hpp>
#include "samples/engine_setup.hpp"
#include "samples/sample_options.hpp"
#include "samples/search_session.hpp"
#include "samples/typing_sessions.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "lumora_sample: %s\n", message.c_str());
  return 1;
}

// Runs the session; the engine is gone when this returns.
int runSample(const sample::SampleOptions& options, const sample::Environment& getenv) {
  // The sample is the application: its main thread runs the main queue.
  auto mainQueue = lumora::host::MainQueue::useHostDrain();
  if (!mainQueue) return fail("the main queue already runs");
  // Standard output carries JSON Lines alone; the library's log lines (on
  // standard output by default) go to standard error.
  if (options.json)
    LumoraSearch::Logger::questra().setSink(
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  const auto output =
      options.json ? sample::makeJsonOutput(std::cout) : sample::makeTextOutput(std::cout);
  sample::SearchSession session(mainQueue);

  const auto attached = options.onlineBaseUrl
                            ? sample::attachOnlineEngine(session, *options.onlineBaseUrl, getenv)
                            : sample::attachOfflineEngine(session, options.region, getenv);
  if (!attached) return fail(attached.error());
  if (options.onlineBaseUrl)
    output->started("online", *options.onlineBaseUrl);
  else
    output->started("offline", options.region.string());

  if (options.interactive && !options.json && ::isatty(STDIN_FILENO))
    std::fputs("Type a query and press Enter; :N selects suggestion N; an empty line ends.\n",
               stderr);
  const auto ran = options.interactive ? sample::runInteractiveSession(session, *output, std::cin)
                                       : sample::runScriptedSession(session, *output);
  if (!ran) {
    if (!options.onlineBaseUrl) return fail("offline search failed: " + ran.error().text);
    return fail("search against " + *options.onlineBaseUrl + " failed: " + ran.error().text +
                (ran.error().noAnswer ? " (no answer came: is the service running there?)" : ""));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const sample::Environment getenv = [](const char* name) { return std::getenv(name); };
  const auto options = sample::parseOptions(argc, argv, getenv);
  if (!options) {
    std::fprintf(stderr, "lumora_sample: %s\n%s", options.error().c_str(),
                 sample::usageText(argv[0]).c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(sample::usageText(argv[0]).c_str(), stdout);
    return 0;
  }

  const int code = runSample(*options, getenv);
  // As an application does before it goes: library threads stop before the
  // process tears down what they use.
  lumora::common::CleanupManager::cleanup();
  return code;
}
