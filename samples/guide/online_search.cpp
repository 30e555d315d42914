// Online category search, with the main queue on the library's own thread:
// the cafés near a point, from the web search service.
//   online_search [BASE_URL]    (the access token in LUMORA_ACCESS_TOKEN)
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <lumora/api/engines/category_search_engine.hpp>
#include <lumora/api/engines/service_provider.hpp>
#include <lumora/platform/common/cleanup_manager.hpp>
#include <lumora/platform/host/bundle_configuration.hpp>
#include <lumora/platform/host/main_queue.hpp>

using namespace LumoraSearch;

namespace {

int run(const std::string& token, const char* baseUrl) {
  // The application's configuration: the token, and the service's address
  // when it is not the default one.
  lumora::host::PropertyListDictionary configuration;
  configuration.set(kAccessTokenKey, token);
  if (baseUrl) configuration.set(kBaseUrlKey, std::string(baseUrl));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));

  EngineSetup setup;
  setup.supportOmni = true;  // category search asks the Omni API family
  auto created = CategorySearchEngine::create(std::move(setup));
  if (!created) {
    std::fprintf(stderr, "%s\n", created.error().message.c_str());
    return 1;
  }
  const std::shared_ptr<CategorySearchEngine> engine = *created;

  // Nothing chose to drain the main queue, so a library thread runs it:
  // engine calls go there as tasks. The answer comes on a queue of ours.
  const auto answers = lumora::host::DispatchQueue::makeSerial("answers");
  // Shared with the completion, which may still be returning from
  // set_value when this function ends.
  const auto finished = std::make_shared<std::promise<int>>();
  lumora::host::MainQueue::get()->async([&engine, answers, finished] {
    const auto near = SearchOptions::withProximity(Coordinate{52.5200, 13.4050}, std::nullopt, 5);
    engine->search("cafe", near, answers, [finished](auto results) {
      if (!results) {
        auto info = results.error().errorUserInfo();
        std::fprintf(stderr, "category search failed: %s %s\n",
                     info[lumora::host::PlatformError::kLocalizedDescriptionKey].c_str(),
                     info[lumora::host::PlatformError::kLocalizedFailureReasonKey].c_str());
        finished->set_value(1);
        return;
      }
      for (const auto& result : *results)
        std::printf("%s at latitude %.4f, longitude %.4f\n", result->name().c_str(),
                    result->coordinate().latitude, result->coordinate().longitude);
      finished->set_value(0);
    });
  });
  return finished->get_future().get();
}

}  // namespace

int main(int argc, char** argv) {
  const char* token = std::getenv("LUMORA_ACCESS_TOKEN");
  if (argc > 2 || token == nullptr || *token == '\0') {
    std::fprintf(stderr, "usage: LUMORA_ACCESS_TOKEN=... %s [BASE_URL]\n", argv[0]);
    return 2;
  }
  const int code = run(token, argc == 2 ? argv[1] : nullptr);
  // Library threads stop before the process tears down what they use.
  lumora::common::CleanupManager::cleanup();
  return code;
}
