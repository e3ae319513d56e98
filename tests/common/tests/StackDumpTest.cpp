// The stacks a test program writes when scripts/hang-watch asks, read as the watch reads them
// (hang-watch --stacks): a thread blocked in a wait is named in that wait, the thread that took the
// ask and the one it passed it to both answer, and the program is never stopped and runs on as if
// never asked. A program started without the stacks' folder takes no ask: the watch tells its
// threads' states instead and sends it nothing (the signal would end a program that has no
// handler for it).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/common/ChildTest.h"
#include "tests/common/EventWait.h"
#include "tests/common/StackDump.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "ZELVIOR_STACK_DUMP_TEST_CHILD";
constexpr const char* kWordVariable = "ZELVIOR_STACK_DUMP_TEST_PIPE";

// Blocks in opening the named pipe until the parent opens its other end, then reads to its end.
[[gnu::noinline]] void AwaitTheParentsWord(const std::string& pipe) {
  const int word = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(word, 0) << "the pipe's opening failed, errno " << errno;
  char c = 0;
  while (::read(word, &c, 1) > 0) {
  }
  ::close(word);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether a thread of the process is in the middle of opening a file (the named pipe).
bool OpeningAFile(pid_t process) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
    if (ReadAll(task.path() / "syscall").rfind(std::to_string(SYS_openat) + " ", 0) == 0) return true;
  }
  return false;
}

// The process's state letter (R, S, t...), or '?' once it is gone.
char ProcessState(pid_t process) {
  const std::string stat = ReadAll("/proc/" + std::to_string(process) + "/stat");
  const std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// What `hang-watch --stacks` prints of the process, and whether the process stood in a tracing stop
// ('t') at any of the looks taken while it ran.
struct SLook {
  std::string told;
  bool stopped = false;
};

SLook LookAt(pid_t process) {
  SLook look;
  std::atomic<bool> done{false};
  std::thread watch([&] {
    while (!done) {
      look.stopped = look.stopped || ProcessState(process) == 't';
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string command = ZELVIOR_SOURCE_DIR "/scripts/hang-watch --stacks ";
  command += std::to_string(process);
  if (FILE* told = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, told)) > 0;) look.told.append(buffer, n);
    ::pclose(told);
  }
  done = true;
  watch.join();
  return look;
}

struct SAskCase {
  const char* name;
  bool folderNamed;
  // What the watch's text holds, each.
  std::vector<std::string> told;
};

void PrintTo(const SAskCase& row, std::ostream* out) { *out << row.name; }

class StackDumpTest : public ::testing::TestWithParam<SAskCase> {};

TEST_P(StackDumpTest, TheWatchLooksWithoutStoppingTheProgram) {
  if (std::getenv(kChildVariable)) {
    // The program asked: one thread waits in a named function, the test's own waits for it.
    std::thread waiting(AwaitTheParentsWord, std::string(std::getenv(kWordVariable)));
    waiting.join();
    return;
  }
  const SAskCase& row = GetParam();
  TempDir folder;
  const fs::path pipe = folder.File("word");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ScopedEnv named(kStackDumpFolderVariable, row.folderNamed ? folder.Path().string() : "");
  ScopedEnv word(kWordVariable, pipe.string());
  const pid_t child = StartThisTestInChild(CurrentTestName(), kChildVariable, folder.File("child.txt"));
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
  while (!OpeningAFile(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool waiting = OpeningAFile(child);

  const SLook look = LookAt(child);

  // The word released, the program ends as it would have unasked.
  const int released = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
  if (released >= 0) ::close(released);
  const int status = AwaitChild(child, kEventWaitMs);
  ASSERT_TRUE(waiting) << "the program never came to its wait";
  for (const std::string& told : row.told) EXPECT_NE(look.told.find(told), std::string::npos) << told << " in:\n" << look.told;
  EXPECT_FALSE(look.stopped) << "the program was stopped while looked at";
  EXPECT_EQ(status, 0) << "the program asked, then released: " << ReadAll(folder.File("child.txt"));
  // The stacks read are taken away; only the pipe and the program's output stay.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Asks, StackDumpTest,
    ::testing::Values(SAskCase{"FolderNamed", true, {"AwaitTheParentsWord", "_Test::TestBody"}},
                      SAskCase{"NoFolder", false, {"takes no ask", "state S"}}),
    [](const ::testing::TestParamInfo<SAskCase>& info) { return std::string(info.param.name); });

}  // namespace
