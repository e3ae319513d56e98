#include "loaders/protocol/LoaderLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempDir.h"

namespace {

struct LogFixture {
  std::vector<std::string> window;
  std::time_t now = 1700000000;
  CLoaderLog log{[this](const std::string& line) { window.push_back(line); }, [this] { return now; }};
  std::string Time() const { return CLoaderLog::TimeText(now); }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(LoaderLog, DefaultsShowErrorsAndUserLinesOnly) {
  LogFixture f;
  f.log.LogError("x");
  f.log.LogUser("u");
  f.log.LogStateMachine("s");
  f.log.LogEntryExit("e");
  f.log.LogLoadData("l");
  EXPECT_EQ(f.window, (std::vector<std::string>{f.Time() + "[er] x\r\n", f.Time() + "u\r\n"}));
  EXPECT_EQ(f.Time().size(), 10u);
}

TEST(LoaderLog, FileCopyMovesTraceLinesOutOfTheWindow) {
  LogFixture f;
  const TempDir folder;
  const std::string path = folder.File("loader_debug.txt").string();
  SLoaderLogSwitches s;
  s.bDebugStateMachine = true;
  s.bDebugToFile = true;
  s.strDebugFile = path;
  f.log.SetSwitches(s);
  f.log.LogStateMachine("y");
  f.log.LogUser("z");
  EXPECT_EQ(f.window, (std::vector<std::string>{f.Time() + "z\r\n"}));
  EXPECT_EQ(ReadFile(path), f.Time() + " : [sm] y\r\n" + f.Time() + " : z\r\n");
}

// A debug file that cannot be opened, a pipe nobody reads among them (whose open would wait for a
// reader), is said once with its reason, and the load goes on with the window alone. A link under
// its name is not written through: what it names stays as it was.
TEST(LoaderLog, UnopenableDebugFileIsReportedOnceAndTurnedOff) {
  TempDir folder;
  const std::string pipe = folder.File("debug.pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto victim = folder.WriteFile("victim", "victim");
  const std::string link = folder.File("debug.txt").string();
  std::filesystem::create_symlink(victim, link);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/nonexistent-folder/debug.txt", "/nonexistent-folder/debug.txt: No such file or directory."},
      {pipe, pipe + " is not a regular file."},
      {link, link + " is a symbolic link, which the program does not write through."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CPipeWatch watch(pipe);  // goes after the log, which may hold the pipe open
    LogFixture f;
    SLoaderLogSwitches s;
    s.bDebugToFile = true;
    s.strDebugFile = c.path;
    f.log.SetSwitches(s);
    f.log.LogUser("a");
    f.log.LogUser("b");
    ASSERT_FALSE(watch.LetGo()) << "the log waited in opening its debug file";
    ASSERT_EQ(f.window.size(), 3u);
    EXPECT_EQ(f.window[1], f.Time() + "[er] Unable to open the debug file '" + c.path +
                               "'; debug output stays in this window. " + c.reason + "\r\n");
    EXPECT_EQ(f.window[2], f.Time() + "b\r\n");
    EXPECT_FALSE(f.log.Switches().bDebugToFile);
  }
  EXPECT_EQ(TempDir::ReadFile(victim), "victim");
}

// A debug copy that stops taking lines, the disk filling in the middle of one or its file refused
// from the start, is said once in the window with the system's reason; the file keeps whole lines
// only, and every line from there on, the one the copy could not take first, goes to the window.
TEST(LoaderLog, ACopyThatStopsSaysWhyAndNoLineIsLost) {
  const TempDir folder;
  const struct {
    const char* what;
    std::string path;
    std::size_t room;  // bytes the disk takes beyond the first line; none: the file is refused
    std::string reason;
  } cases[] = {
      {"the disk fills in a line", folder.File("full.txt").string(), 12, folder.File("full.txt").string() + ": File too large."},
      {"the disk is full at a line's start", folder.File("start.txt").string(), 0, folder.File("start.txt").string() + ": File too large."},
      {"the file is refused", folder.File("none/debug.txt").string(), std::string::npos,
       folder.File("none/debug.txt").string() + ": No such file or directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogFixture f;
    SLoaderLogSwitches s;
    s.bDebugStateMachine = true;
    s.bDebugToFile = true;
    s.strDebugFile = c.path;
    f.log.SetSwitches(s);
    std::string first;
    std::optional<CFileSizeLimit> disk;
    if (c.room != std::string::npos) {
      f.log.LogStateMachine("first");
      first = f.Time() + " : [sm] first\r\n";
      ASSERT_EQ(TempDir::ReadFile(c.path), first);
      disk.emplace(first.size() + c.room);
      ASSERT_TRUE(disk->IsSet());
    }
    f.log.LogStateMachine("a step the copy cannot take");
    f.log.LogUser("a user line");
    disk.reset();
    f.log.LogStateMachine("a later step");
    const std::string opening = c.room == std::string::npos ? "Unable to open the debug file '" : "Unable to write the debug file '";
    EXPECT_EQ(f.window, (std::vector<std::string>{
                            f.Time() + "[er] " + opening + c.path + "'; debug output stays in this window. " + c.reason + "\r\n",
                            f.Time() + "[sm] a step the copy cannot take\r\n", f.Time() + "a user line\r\n",
                            f.Time() + "[sm] a later step\r\n"}));
    EXPECT_FALSE(f.log.Switches().bDebugToFile);
    EXPECT_EQ(TempDir::ReadFile(c.path), first) << "the file holds whole lines, those before the copy stopped";
  }
}

TEST(LoaderLog, BootLoaderErrorTexts) {
  EXPECT_EQ(BootLoaderErrorText(5), "'Bad CRC', When calculating the CRC, the sent value did not match the calculated one.");
  EXPECT_EQ(BootLoaderErrorText(100),
            "'SubID Error', Boot loader received a command other than: Ping, Baud, Setup, LoadData, ChkCrc, Prog");
  EXPECT_EQ(BootLoaderErrorText(11), "'SubID Error', Boot loader detected an undefined ID value: 0xB");
  EXPECT_EQ(BootLoaderErrorText(-1), "'SubID Error', Boot loader detected an undefined ID value: 0xFFFFFFFF");
  LogFixture f;
  f.log.ReportBootLoaderError(8);
  EXPECT_EQ(f.window.back(), f.Time() + "'Reset Error', no additional information available.\r\n");
}
