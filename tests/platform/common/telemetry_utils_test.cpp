// The telemetry id as separate processes see it. Each id is asked for in a
// new child process, since a process keeps the first id it got; this test
// process itself never asks.
#include "lumora/platform/common/telemetry_utils.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lumora/platform/common/util.hpp"

namespace lumora::common {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // a child that needs longer for one small file is stuck
constexpr size_t kIdLength = 36;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "telemetry-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Child {
  pid_t pid;
  int output;
};

// Reads what the child writes until it closes its end or runs out of patience.
std::string readUntilClosed(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[128];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

// The ids that `count` processes get with `dataHome` as their data folder,
// all asking at the same moment, after `prepare`; "" for a process that hung
// or failed.
std::vector<std::string> idsOfProcesses(
    const fs::path& dataHome, int count, const std::function<void()>& prepare = [] {}) {
  int start[2];
  if (::pipe(start) != 0) return {};
  std::vector<Child> children;
  for (int i = 0; i < count; ++i) {
    int output[2];
    if (::pipe(output) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::close(output[0]);
      ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
      prepare();
      char ignored;
      while (::read(start[0], &ignored, 1) > 0) {
      }  // released when the parent closes its end
      const std::string id = TelemetryUtils::getUserID();
      const bool written = ::write(output[1], id.data(), id.size()) == ssize_t(id.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(output[1]);
    if (pid < 0) {
      ::close(output[0]);
      break;
    }
    children.push_back({pid, output[0]});
  }
  ::close(start[0]);
  ::close(start[1]);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> ids;
  for (const Child& child : children) {
    ids.push_back(readUntilClosed(child.output, deadline));
    ::close(child.output);
    ::kill(child.pid, SIGKILL);  // one that answered has finished; one that did not, stops
    int status = 0;
    ::waitpid(child.pid, &status, 0);
  }
  return ids;
}

// The first line of the id file, when that is a plain file.
std::string storedId(const fs::path& dataHome) {
  const fs::path file = dataHome / "lumora" / "telemetry_user_id";
  if (fs::symlink_status(file).type() != fs::file_type::regular) return "(no plain file)";
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(TelemetryUserId, ProcessesStartingTogetherAgreeOnOneId) {
  constexpr int kTrials = 10;
  constexpr int kProcesses = 6;
  for (int trial = 0; trial < kTrials; ++trial) {
    TempFolder temp;
    const auto ids = idsOfProcesses(temp.path(), kProcesses);
    ASSERT_EQ(ids.size(), size_t(kProcesses));
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u) << "trial " << trial;
    EXPECT_EQ(ids[0].size(), kIdLength) << "trial " << trial;
    EXPECT_EQ(storedId(temp.path()), ids[0]) << "trial " << trial;
    // Only the id file is left: no half-written or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "lumora"), {}), 1);
  }
}

// Whatever else holds the id file's name is neither waited on nor read past a
// few bytes nor followed: it is replaced by a new id that stays.
TEST(TelemetryUserId, FileThatHoldsNoIdIsReplaced) {
  const std::string validId = util::generateUUID();
  const struct {
    const char* name;
    std::function<void(const fs::path& file)> make;
  } cases[] = {
      {"link to an endless device",
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"link to a file holding an id",
       [&](const fs::path& file) {
         std::ofstream(file.parent_path() / "elsewhere") << validId << "\n";
         fs::create_symlink(file.parent_path() / "elsewhere", file);
       }},
      {"long file without a line break",
       [](const fs::path& file) { std::ofstream(file) << std::string(1 << 20, 'a'); }},
      {"text that is no id", [](const fs::path& file) { std::ofstream(file) << "not an id\n"; }},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const fs::path folder = temp.path() / "lumora";
    fs::create_directory(folder);
    c.make(folder / "telemetry_user_id");

    const auto first = idsOfProcesses(temp.path(), 1);
    ASSERT_EQ(first.size(), 1u) << c.name;
    EXPECT_EQ(first[0].size(), kIdLength) << c.name;
    EXPECT_NE(first[0], validId) << c.name;
    EXPECT_EQ(storedId(temp.path()), first[0]) << c.name;
    EXPECT_EQ(idsOfProcesses(temp.path(), 1), first) << c.name;
  }
}

// A relative XDG_DATA_HOME counts as unset, as for every other folder: the
// id goes below HOME, never below the current folder.
TEST(TelemetryUserId, RelativeDataHomeIsIgnored) {
  TempFolder temp;
  const fs::path work = temp.path() / "work";
  fs::create_directory(work);
  const auto ids = idsOfProcesses("data", 1, [&] {
    ::setenv("HOME", temp.path().c_str(), 1);
    if (::chdir(work.c_str()) != 0) ::_exit(1);
  });
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(storedId(temp.path() / ".local" / "share"), ids[0]);
  EXPECT_TRUE(fs::is_empty(work));
}

TEST(TelemetryUserId, FirstLineOfAnIdFileIsTheId) {
  TempFolder temp;
  const std::string id = util::generateUUID();
  fs::create_directory(temp.path() / "lumora");
  std::ofstream(temp.path() / "lumora" / "telemetry_user_id") << id << "\n"
                                                              << std::string(1 << 20, 'x');
  EXPECT_EQ(idsOfProcesses(temp.path(), 2), (std::vector<std::string>{id, id}));
}

}  // namespace
}  // namespace lumora::common
