#include "tests/common/ChildTest.h"

#include "tests/common/EventWait.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
  if (const char* old = std::getenv(name)) m_old = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (m_old) setenv(m_name, m_old->c_str(), 1);
  else unsetenv(m_name);
}

std::string CurrentTestName() {
  const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(self->test_suite_name()) + "." + self->name();
}

pid_t StartThisTestInChild(const std::string& testName, const std::string& markerVariable, const std::filesystem::path& output) {
  const std::string filter = "--gtest_filter=" + testName;
  const std::string outputPath = output.string();
  const pid_t child = fork();
  if (child != 0) return child;
  if (!outputPath.empty()) {
    const int file = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) _exit(127);
    ::dup2(file, 1);
    ::dup2(file, 2);
  }
  setenv(markerVariable.c_str(), "1", 1);
  execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

int AwaitChild(pid_t child, int timeoutMs) {
  if (child < 0) return -1;
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while ((ended = waitpid(child, &status, timeoutMs < 0 ? 0 : WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    ::usleep(10 * 1000);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  if (ended != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunThisTestInChild(const std::string& testName, const std::string& markerVariable, int timeoutMs,
                       const std::filesystem::path& output) {
  return AwaitChild(StartThisTestInChild(testName, markerVariable, output), timeoutMs);
}

namespace {

// The path of a program of the machine's, found as the shell finds it; empty when there is none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A program of the machine's, started with its output put away and ended (SIGTERM, then waited
// for) with the object; not started when the machine has no such program. keepFd stays open in it.
class CHelperProcess {
 public:
  explicit CHelperProcess(std::vector<std::string> argv, int keepFd = -1) {
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return;
    // Made before the fork: the child only closes, duplicates and executes.
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid != 0) return;
    const int null = ::open("/dev/null", O_RDWR);
    for (const int fd : {0, 1, 2}) ::dup2(null, fd);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) ::close(fd);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  ~CHelperProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  CHelperProcess(const CHelperProcess&) = delete;
  CHelperProcess& operator=(const CHelperProcess&) = delete;
  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

// Whether a window manager came to the display DISPLAY names within the tests' bound: it says so
// on the root window (_NET_SUPPORTING_WM_CHECK).
bool WaitForWindowManager() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool running = false;
  if (!xcb_connection_has_error(connection)) {
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (int waited = 0; atom && !running && waited < kEventWaitMs; waited += 20) {
      xcb_get_property_reply_t* property =
          xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      running = property && xcb_get_property_value_length(property) > 0;
      std::free(property);
      if (!running) ::usleep(20 * 1000);
    }
    std::free(atom);
  }
  xcb_disconnect(connection);
  return running;
}

// A display of its own, a screen of that size (Xvfb), that a window manager (openbox) runs on;
// both ended with the object. Not Ready, with the reason on stderr, when either could not start.
class CManagedDisplay {
 public:
  CManagedDisplay(int width, int height) {
    // The display server writes the number of the display it took on a pipe once it takes clients.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    m_server = std::make_unique<CHelperProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
        pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, kEventWaitMs) == 1 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (!m_server->Started() || number.empty()) {
      std::fprintf(stderr, "no display: Xvfb could not be started (make deps installs it)\n");
      return;
    }
    m_name = ":" + number;
    const ScopedEnv display("DISPLAY", m_name);
    m_manager = std::make_unique<CHelperProcess>(std::vector<std::string>{"openbox"});
    // A program that starts before the manager runs takes the display for one without a manager,
    // and never learns its windows' frames.
    if (!m_manager->Started() || !WaitForWindowManager()) {
      std::fprintf(stderr, "no window manager: openbox could not be started (make deps installs it)\n");
      m_name.clear();
    }
  }
  CManagedDisplay(const CManagedDisplay&) = delete;
  CManagedDisplay& operator=(const CManagedDisplay&) = delete;

  bool Ready() const { return !m_name.empty(); }

  // Starts the current test in a child process on this display at the desktop's scale; -1 when
  // it could not be started.
  pid_t StartChild(const std::string& scale, const std::string& markerVariable, const std::filesystem::path& output) const {
    const ScopedEnv display("DISPLAY", m_name);
    // A test may hold the manager up for a while, as a busy machine does.
    const ScopedEnv managerPid(kWindowManagerPidVariable, std::to_string(m_manager->Pid()));
    const ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnv factor("QT_SCALE_FACTOR", scale);
    // What the display's own libraries keep until the end is theirs, not the program's.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const ScopedEnv leaks("ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    return StartThisTestInChild(CurrentTestName(), markerVariable, output);
  }

 private:
  std::unique_ptr<CHelperProcess> m_server;
  // Ended before the display it runs on.
  std::unique_ptr<CHelperProcess> m_manager;
  std::string m_name;
};

}  // namespace

int RunThisTestUnderWindowManager(int width, int height, const std::string& scale, const std::string& markerVariable) {
  const CManagedDisplay display(width, height);
  return display.Ready() ? AwaitChild(display.StartChild(scale, markerVariable, {}), -1) : -1;
}

std::vector<int> RunThisTestUnderWindowManagers(const std::vector<ManagedRun>& runs, const std::string& markerVariable,
                                                const std::filesystem::path& outputFolder) {
  std::vector<std::unique_ptr<CManagedDisplay>> displays;
  std::vector<pid_t> children;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    displays.push_back(std::make_unique<CManagedDisplay>(runs[i].width, runs[i].height));
    const std::filesystem::path output = outputFolder / ("run" + std::to_string(i) + ".txt");
    children.push_back(displays.back()->Ready() ? displays.back()->StartChild(runs[i].scale, markerVariable, output) : -1);
  }
  std::vector<int> statuses;
  for (const pid_t child : children) statuses.push_back(AwaitChild(child, -1));
  return statuses;
}
