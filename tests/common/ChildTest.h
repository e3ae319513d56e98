#pragma once
// Running one test of this program again in a child process, under settings of its own: an
// environment variable, or a display of its own that a window manager runs on.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// An environment variable set for the life of the object, then given back its earlier value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// The running test's full name as a test filter takes it: "Suite.Test" (with the instance's
// prefix and the parameter's suffix of a parameterised one).
std::string CurrentTestName();

// Runs this test program again with only the named tests (a test filter) and the marker variable
// set to "1"; answers the child's exit status (0 when the tests passed), or -1 when it could not be
// run, did not exit, or was still running after timeoutMs (it is then killed; -1: no limit). The
// child writes to this program's output, or into the file `output` names. The child is killed
// when the thread that started it ends, however this program ends.
int RunThisTestInChild(const std::string& testName, const std::string& markerVariable, int timeoutMs = -1,
                       const std::filesystem::path& output = {});
// The same in two steps: the child started (its process id, or -1), then awaited.
pid_t StartThisTestInChild(const std::string& testName, const std::string& markerVariable, const std::filesystem::path& output = {});
int AwaitChild(pid_t child, int timeoutMs = -1);

// What a child run saw that is no failure of the program but belongs in the log (a window manager
// too slow to show a window before the program rightly took it away): printed by the child as a
// line of its own, and told again by the parent from the child's output (TellChildNotes), whatever
// the verdict, where the child wrote into a file.
void ChildNote(const std::string& text);
void TellChildNotes(const std::string& childOutput, const std::string& who);

// Where RunThisTestUnderWindowManager's child finds the window manager's process id.
inline constexpr const char* kWindowManagerPidVariable = "ZELVIOR_WINDOW_MANAGER_PID";

// Runs the current test again in a child process on a display of its own, a screen of that size
// (Xvfb) that a window manager (openbox) runs on, at the desktop's scale (QT_SCALE_FACTOR): there
// windows get their frames from the manager after they show, as on a desktop. `make deps`
// installs both programs. Answers the child's exit status, or -1 with the reason on stderr when
// the display or its window manager did not come up: not installed, ended (how, and what it
// printed), or not up after a bound a loaded machine meets with room.
int RunThisTestUnderWindowManager(int width, int height, const std::string& scale, const std::string& markerVariable);

// A run of the current test on a display of its own: its screen and desktop scale.
struct ManagedRun {
  int width;
  int height;
  std::string scale;
};

// Runs the current test in a child process for each run at once, each on a display of its own
// that a window manager runs on, so that fresh processes are many for the time of one; each
// child writes into runN.txt (N its index) in the output folder. Answers each child's exit
// status, -1 for one whose display could not be started or that did not exit.
std::vector<int> RunThisTestUnderWindowManagers(const std::vector<ManagedRun>& runs, const std::string& markerVariable,
                                                const std::filesystem::path& outputFolder);
