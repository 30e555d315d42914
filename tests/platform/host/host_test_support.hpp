// Helpers of the host tests: a temporary folder removed at the end, whole
// file reads and writes, the plistlib oracle, and running as a user that
// file permissions hold for.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The user that runAsPlainUser runs as when the tests run as root.
inline constexpr uid_t kPlainUser = 65534;

// Runs `body` where file permissions bind: here, or when the tests run as
// root (whom they do not bind), in a child process as kPlainUser, to whom
// `folder` and all in it are given first. False when the body failed; a
// child prints its failures itself.
inline bool runAsPlainUser(const std::filesystem::path& folder, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  bool given = ::lchown(folder.c_str(), kPlainUser, kPlainUser) == 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    given = given && ::lchown(entry.path().c_str(), kPlainUser, kPlainUser) == 0;
  if (!given) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0)
      ::_exit(2);
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace lumora::host::test
