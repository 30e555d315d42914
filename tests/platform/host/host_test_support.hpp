// Helpers of the host tests: a temporary folder removed at the end, whole
// file reads and writes, and the plistlib oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lumora::host::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-host-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// The property list in `file` as plistlib reads it, in tagged JSON.
inline std::string oracleDump(const std::filesystem::path& file) {
  std::string json = runCommand("python3 " LUMORA_PLIST_ORACLE " dump '" + file.string() + "'");
  while (!json.empty() && json.back() == '\n')
    json.pop_back();
  return json;
}

// Writes each tagged JSON spec into its file as a binary list, with
// plistlib; one run for all, as starting Python is slow. `shared`: equal
// arrays and dictionaries are one object, which plistlib writes once.
inline void oracleWrite(
    const std::vector<std::pair<std::filesystem::path, std::string>>& filesAndSpecs,
    bool shared = false) {
  std::string command =
      std::string("python3 " LUMORA_PLIST_ORACLE) + (shared ? " write-shared" : " write");
  for (const auto& [file, spec] : filesAndSpecs) {
    const auto specFile = file.string() + ".json";
    writeFile(specFile, spec);
    command += " '" + file.string() + "' '" + specFile + "'";
  }
  runCommand(command);
}

}  // namespace lumora::host::test
