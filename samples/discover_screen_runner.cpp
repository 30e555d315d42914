// Runs the discover screen without a window: loads it, searches the selected
// category inside the map on screen and prints the pins it shows.
//
//   discover_screen_runner [--online BASE_URL]
//
// Without --online the search goes to a stand-in service on 127.0.0.1 that
// this program starts, and needs no token; with it, the access token comes
// from LUMORA_ACCESS_TOKEN.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <lumora/api/engines/service_provider.hpp>
#include <lumora/api/facades/discover_view_controller.hpp>
#include <lumora/platform/common/url_policy.hpp>
#include <lumora/platform/host/bundle_configuration.hpp>
#include <lumora/platform/host/main_queue.hpp>
#include "samples/local_category_service.hpp"

namespace {

using namespace std::chrono_literals;
namespace host = lumora::host;
using LumoraSearch::DiscoverViewController;

// Exit code for a rejected command line, a base URL that isUsageError's check refuses, or a screen
// that cannot be made.
constexpr int kUsageError = 2;
// The stand-in service takes any token.
constexpr const char* kStandInToken = "stand-in";
constexpr int kSearchFailed = 1;
// Limit for searchAndPrint's wait on the main queue; the timeout message there spells out the same
// 60 seconds.
constexpr auto kSearchTimeout = 60s;
// Restaurants.
constexpr int kSelectedSegment = 1;

struct Arguments {
  std::optional<std::string> onlineBaseUrl;
  bool help = false;
};

std::string usageText(const char* program) {
  return std::string("usage: ") + program +
         " [--online BASE_URL]\n"
         "  Loads the discover screen, searches restaurants in its map and prints the pins.\n"
         "  Without --online it searches a stand-in service on 127.0.0.1 that it starts.\n"
         "  --online URL   search the web service at URL instead, with the access token\n"
         "                 in LUMORA_ACCESS_TOKEN\n";
}

// Any argument other than the known ones gives nullopt, and main prints the usage. "--online" as
// the last argument has no URL after it, so it also falls through to nullopt. With "--online A
// --online B" the later URL wins.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--online" && i + 1 < argc) {
      arguments.onlineBaseUrl = argv[++i];
    } else if (argument == "--help" || argument == "-h") {
      arguments.help = true;
    } else {
      return std::nullopt;
    }
  }
  return arguments;
}

// Runs the search on a host-drained main queue; the error when it failed.
std::optional<std::string> searchAndPrint(DiscoverViewController& screen,
                                          host::PumpedQueue& mainQueue) {
  bool finished = false;
  std::optional<std::string> failure;
  // Only the last line the screen outputs is kept, and any such line counts as the search's error.
  screen.setOutput([&](const std::string& line) { failure = line; });
  screen.setSearchFinished([&](const auto&) { finished = true; });
  screen.viewDidLoad();
  screen.handleSearchInRegionAction();
  // Each pass runs the queued tasks. When none ran, it sleeps until a task arrives or the deadline
  // passes. It gives up only if the wait timed out and the search still has not finished.
  const auto deadline = std::chrono::steady_clock::now() + kSearchTimeout;
  while (!finished) {
    if (mainQueue.drain() == 0 && !mainQueue.waitForTask(deadline) && !finished)
      return "no answer within 60 seconds";
  }
  // A reported error wins even though the search also finished.
  if (failure) return failure;
  const auto& annotations = screen.mapView->annotations();
  std::cout << annotations.size() << " places found\n";
  for (const auto& annotation : annotations) {
    std::printf("%s (%.6f, %.6f)\n", annotation.title.c_str(), annotation.coordinate.latitude,
                annotation.coordinate.longitude);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = parseArguments(argc, argv);
  if (!arguments) {
    std::cerr << usageText(argv[0]);
    return kUsageError;
  }
  if (arguments->help) {
    std::cout << usageText(argv[0]);
    return 0;
  }
  // Answers reach the screen on the main queue, which this program pumps.
  const auto mainQueue = host::MainQueue::useHostDrain();
  const char* token = arguments->onlineBaseUrl ? std::getenv("LUMORA_ACCESS_TOKEN") : kStandInToken;
  std::unique_ptr<LumoraSearch::samples::LocalCategoryService> localService;
  if (!arguments->onlineBaseUrl) {
    try {
      // The service's constructor may throw, for example when it cannot start; that ends the
      // program with kSearchFailed.
      localService = std::make_unique<LumoraSearch::samples::LocalCategoryService>();
    } catch (const std::exception& error) {
      std::cerr << "The stand-in service could not start: " << error.what() << "\n";
      return kSearchFailed;
    }
  }
  // localService is set here whenever --online is absent, so dereferencing it is only reached in
  // that case.
  const std::string baseUrl =
      arguments->onlineBaseUrl ? *arguments->onlineBaseUrl : localService->baseUrl();

  if (!lumora::common::isAllowedServiceUrl(baseUrl)) {
    std::cerr << "The base URL must be https://, or http:// to this machine: " << baseUrl << "\n";
    return kUsageError;
  }

  // The application's configuration: the token and the service's address.
  host::PropertyListDictionary configuration;
  if (token && *token) configuration.set(LumoraSearch::kAccessTokenKey, std::string(token));
  configuration.set(LumoraSearch::kBaseUrlKey, baseUrl);
  host::BundleConfiguration::setMain(
      std::make_shared<host::BundleConfiguration>(std::move(configuration)));

  // The main configuration is already replaced here, before the screen is made.
  auto screen = DiscoverViewController::create();
  if (!screen) {
    std::cerr << screen.error().message << "\nSet LUMORA_ACCESS_TOKEN to the access token.\n";
    return kUsageError;
  }
  (*screen)->mapView = std::make_shared<LumoraSearch::MapView>();
  (*screen)->segmentedControl = std::make_shared<LumoraSearch::SegmentedControl>(
      LumoraSearch::SegmentedControl{3, kSelectedSegment});

  const auto failure = searchAndPrint(**screen, *mainQueue);
  // The screen is released first, then the queue is drained, so tasks still queued for it run
  // before main returns.
  screen->reset();
  mainQueue->drain();
  if (failure) {
    std::cerr << "The discover search at " << baseUrl << " failed: " << *failure
              << "\nIs the service reachable, and is the access token valid?\n";
    return kSearchFailed;
  }
  return 0;
}
