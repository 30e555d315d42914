// Uses the installed library the way an application would: a core engine
// behind the public link, with an offline manager over a tile store.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "api/engines/core_engine_link.hpp"
#include "api/engines/search_offline_manager.hpp"

int main() {
  const auto folder = std::filesystem::temp_directory_path() / "lumora-consumer-store";
  auto core = std::make_shared<lumora::search::SearchEngine>(
      lumora::search::EngineOptions{
          "token", "http://127.0.0.1:9", lumora::search::ApiType::Omni, {}, {}},
      nullptr);
  LumoraSearch::SearchOfflineManager manager(
      LumoraSearch::makeCoreSearchEngine(core),
      std::make_shared<LumoraSearch::SearchTileStore>("token", folder));
  const bool described =
      LumoraSearch::SearchOfflineManager::createDefaultTilesetDescriptor() != nullptr;
  std::filesystem::remove_all(folder);
  std::puts(described ? "consumer ok" : "consumer failed");
  return described ? 0 : 1;
}
