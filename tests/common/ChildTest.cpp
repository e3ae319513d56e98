#include "tests/common/ChildTest.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "tests/common/EventWait.h"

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

namespace {
constexpr const char* kNoteMark = "[   NOTE   ] ";
}  // namespace

void ChildNote(const std::string& text) {
  std::printf("%s%s\n", kNoteMark, text.c_str());
  std::fflush(stdout);
}

void TellChildNotes(const std::string& childOutput, const std::string& who) {
  for (std::size_t at = 0; at < childOutput.size();) {
    const std::size_t end = std::min(childOutput.find('\n', at), childOutput.size());
    const std::string line = childOutput.substr(at, end - at);
    if (line.rfind(kNoteMark, 0) == 0) std::printf("%s%s: %s\n", kNoteMark, who.c_str(), line.substr(std::strlen(kNoteMark)).c_str());
    at = end + 1;
  }
  std::fflush(stdout);
}

pid_t StartThisTestInChild(const std::string& testName, const std::string& markerVariable, const std::filesystem::path& output) {
  const std::string filter = "--gtest_filter=" + testName;
  const std::string outputPath = output.string();
  const pid_t parent = ::getpid();
  const pid_t child = fork();
  if (child != 0) return child;
  // It ends with the test that started it, whatever ends that test (a time-out's kill runs no
  // destructor and awaits no child): on its own it would run on to its own bounds with nobody to
  // tell, holding up whatever it holds up. The signal comes when the thread that started it ends;
  // every test starts and awaits its children on one thread.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) _exit(127);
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

// How long a display of a test's own may take to come up, its server and then its window manager
// each: a server compiles its keymap with a program of its own as it starts, which on a loaded
// machine took more than 30 s. A wait ends as soon as what it waits for came, or the program ended.
constexpr int kDisplayStartMs = 3 * kEventWaitMs;

// A program of the machine's, started with its output kept aside (read by Told) and ended
// (SIGTERM, then waited for) with the object; not started when the machine has no such program.
// keepFd stays open in it. A program a test stops now and then (stoppable) runs in a process group
// of its own: when the group that ran it loses its last tie to the shell that started the run (a
// run put in the background and left), the system hangs up on that group if a process in it is
// stopped just then, and the program would end in the middle of a case.
class CHelperProcess {
 public:
  explicit CHelperProcess(std::vector<std::string> argv, int keepFd = -1, bool stoppable = false) : m_name(argv[0]) {
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return;
    m_output.reset(std::tmpfile());
    const int output = m_output ? fileno(m_output.get()) : -1;
    // Made before the fork: the child only closes, duplicates and executes.
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = fork();
    if (m_pid != 0) return;
    // It ends with the test, whatever ends the test (a time-out's kill runs no destructor). The
    // signal comes when the thread that started it ends: every helper here is started and ended
    // within one call on one thread. SIGTERM lets a display server take its lock and socket files
    // away; a stopped process takes only SIGKILL, the rest wait for a continue that, with the test
    // gone, may never come.
    ::prctl(PR_SET_PDEATHSIG, stoppable ? SIGKILL : SIGTERM);
    if (::getppid() != parent) _exit(127);
    if (stoppable) ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    for (const int fd : {1, 2}) ::dup2(output >= 0 ? output : null, fd);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) ::close(fd);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  ~CHelperProcess() {
    if (m_pid <= 0 || m_bEnded) return;
    ::kill(m_pid, SIGTERM);
    // A test may have left it stopped (a window manager held up), and a stopped process takes no
    // SIGTERM until it runs again.
    ::kill(m_pid, SIGCONT);
    ::waitpid(m_pid, nullptr, 0);
  }
  CHelperProcess(const CHelperProcess&) = delete;
  CHelperProcess& operator=(const CHelperProcess&) = delete;
  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // Whether it has ended; once it has, Told says how.
  bool Ended() {
    int status = 0;
    if (m_pid <= 0 || m_bEnded || ::waitpid(m_pid, &status, WNOHANG) != m_pid) return m_pid <= 0 || m_bEnded;
    m_bEnded = true;
    if (WIFEXITED(status)) m_how = WEXITSTATUS(status) == 127 ? "could not be run" : "exited with status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) m_how = "was ended by signal " + std::to_string(WTERMSIG(status));
    return true;
  }

  // What became of it, for a test's output: not installed, ended (how), or, still running, what
  // it did not do; with the last of what it printed.
  std::string Told(const std::string& stillRunning) {
    if (!Started()) return m_name + " is not installed (make deps installs it)";
    std::string told = m_name + " " + (Ended() ? m_how : stillRunning);
    // Read where it stands, without moving the place it writes at (the two share it).
    struct stat file {};
    if (m_output && ::fstat(fileno(m_output.get()), &file) == 0) {
      std::string printed(static_cast<std::size_t>(std::min<off_t>(file.st_size, 2000)), '\0');
      const ssize_t got = ::pread(fileno(m_output.get()), printed.data(), printed.size(), file.st_size - static_cast<off_t>(printed.size()));
      printed.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      told += printed.empty() ? ", printing nothing" : ", printing (its last):\n" + printed;
    }
    return told;
  }

 private:
  std::string m_name;
  pid_t m_pid = -1;
  bool m_bEnded = false;
  std::string m_how;
  struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<FILE, FileCloser> m_output;
};

// Once a window manager runs on the display DISPLAY names: it says so on the root window
// (_NET_SUPPORTING_WM_CHECK), which the wait watches for the change. False when the manager's
// process ended first or the bound passed.
bool WaitForWindowManager(CHelperProcess& manager) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool running = false;
  if (!xcb_connection_has_error(connection)) {
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Told of each change of the root window's properties from now on, then asked once.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayStartMs);
    for (bool ask = true; atom && !running && !manager.Ended() && std::chrono::steady_clock::now() < deadline;) {
      if (ask) {
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        running = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
        ask = false;
        continue;
      }
      // Woken by the display's news, or now and then to see whether the manager ended.
      pollfd news{xcb_get_file_descriptor(connection), POLLIN, 0};
      ::poll(&news, 1, 200);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        ask = ask || ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                      reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == atom->atom);
        std::free(event);
      }
      if (xcb_connection_has_error(connection)) break;
    }
    std::free(atom);
  }
  xcb_disconnect(connection);
  return running;
}

// A display of its own, a screen of that size (Xvfb), that a window manager (openbox) runs on;
// both ended with the object. Not Ready, with the reason on stderr, when either did not come up.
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
    // Read until the line ends, or the server ends (the pipe's end is then closed), or the bound.
    std::string number;
    bool named = false, closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayStartMs);
    while (!named && !closed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd ready{pipeFds[0], POLLIN, 0};
      if (left <= 0) break;
      const int woken = ::poll(&ready, 1, static_cast<int>(left));
      if (woken == 0) break;
      if (woken < 0) continue;
      char c = 0;
      closed = ::read(pipeFds[0], &c, 1) != 1;
      named = !closed && c == '\n';
      if (!closed && !named) number += c;
    }
    ::close(pipeFds[0]);
    const std::string bound = std::to_string(kDisplayStartMs / 1000) + " s";
    if (!named || number.empty()) {
      // A server that closed the pipe is about to end: awaited a moment (a second, times the
      // build's scale), it tells how it ended.
      for (int i = 0; closed && i < 100 * kBuildTimeScale && !m_server->Ended(); ++i) ::usleep(10 * 1000);
      std::fprintf(stderr, "no display: %s\n",
                   m_server->Told(closed ? "closed the pipe it names its display on without naming one" : "named no display in " + bound).c_str());
      return;
    }
    m_name = ":" + number;
    const ScopedEnv display("DISPLAY", m_name);
    // Stoppable: tests hold it up as a busy machine does. It ends with the display when the run is
    // interrupted, stopped or not.
    m_manager = std::make_unique<CHelperProcess>(std::vector<std::string>{"openbox"}, -1, true);
    // A program that starts before the manager runs takes the display for one without a manager,
    // and never learns its windows' frames.
    if (!m_manager->Started() || !WaitForWindowManager(*m_manager)) {
      std::fprintf(stderr, "no window manager on display %s: %s\n", m_name.c_str(),
                   m_manager->Told("did not say it runs on the display in " + bound).c_str());
      m_name.clear();
    }
  }
  CManagedDisplay(const CManagedDisplay&) = delete;
  CManagedDisplay& operator=(const CManagedDisplay&) = delete;

  bool Ready() const { return !m_name.empty(); }

  // After a child that failed: whether the window manager still runs, or how it ended, with the
  // last of what it printed; a manager gone in the middle of a case fails it in ways of its own.
  void TellManager() const {
    if (m_manager) std::fprintf(stderr, "the window manager on display %s: %s\n", m_name.c_str(), m_manager->Told("still runs").c_str());
  }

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
  if (!display.Ready()) return -1;
  const int status = AwaitChild(display.StartChild(scale, markerVariable, {}), -1);
  if (status != 0) display.TellManager();
  return status;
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
  for (std::size_t i = 0; i < children.size(); ++i) {
    statuses.push_back(AwaitChild(children[i], -1));
    if (statuses.back() != 0 && displays[i]->Ready()) displays[i]->TellManager();
  }
  return statuses;
}
