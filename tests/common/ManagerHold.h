#pragma once
// The window manager of a display of a test's own (RunThisTestUnderWindowManager) held up as a busy
// machine holds it up: stopped for a while (HeldManager), or stopped and let run in turns
// (BusyManager). Stopped, not starved by busy threads of the test's own: the manager is held up as
// much however many cases run beside it and however busy the machine is, and the machine's
// processors are left to the work. In the child process that runs on that display.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

#include "tests/common/ChildTest.h"

// The window manager's process, as the parent that started it tells it; 0 where none did.
inline pid_t ManagerPid() {
  const char* pid = std::getenv(kWindowManagerPidVariable);
  return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

// The window manager's process stopped and let go by the holds below under one lock, so that the
// end of a turn never lets go of a manager a case holds up.
struct ManagerGate {
  std::mutex mutex;
  int nHeld = 0;
};

inline ManagerGate& Gate() {
  static ManagerGate gate;
  return gate;
}

// The window manager held up in turns, as on a processor busy with other work: stopped for a
// while, let run for a while, again and again until the object's end.
class BusyManager {
 public:
  explicit BusyManager(std::chrono::milliseconds stopped = std::chrono::milliseconds(40),
                       std::chrono::milliseconds running = std::chrono::milliseconds(10))
      : m_manager(ManagerPid()), m_stopped(stopped), m_running(running) {
    if (m_manager > 0) m_turns = std::thread([this] { Turns(); });
  }
  ~BusyManager() {
    {
      const std::lock_guard lock(Gate().mutex);
      m_bEnd = true;
      if (m_manager > 0 && Gate().nHeld == 0) ::kill(m_manager, SIGCONT);
    }
    m_wake.notify_one();
    if (m_turns.joinable()) m_turns.join();
  }
  BusyManager(const BusyManager&) = delete;
  BusyManager& operator=(const BusyManager&) = delete;

 private:
  void Turns() {
    std::unique_lock lock(Gate().mutex);
    for (bool stop = true; !m_bEnd; stop = !stop) {
      if (Gate().nHeld == 0) ::kill(m_manager, stop ? SIGSTOP : SIGCONT);
      m_wake.wait_for(lock, stop ? m_stopped : m_running, [this] { return m_bEnd; });
    }
  }

  pid_t m_manager;
  std::chrono::milliseconds m_stopped, m_running;
  bool m_bEnd = false;
  std::condition_variable m_wake;
  std::thread m_turns;
};

// The window manager stopped, as a busy machine may hold it up, until Release or the object's end.
class HeldManager {
 public:
  HeldManager() : m_manager(ManagerPid()), m_held(m_manager > 0) {
    if (!m_held) return;
    const std::lock_guard lock(Gate().mutex);
    ++Gate().nHeld;
    ::kill(m_manager, SIGSTOP);
  }
  ~HeldManager() { Release(); }
  HeldManager(const HeldManager&) = delete;
  HeldManager& operator=(const HeldManager&) = delete;
  void Release() {
    if (!std::exchange(m_held, false)) return;
    const std::lock_guard lock(Gate().mutex);
    if (--Gate().nHeld == 0) ::kill(m_manager, SIGCONT);
  }

 private:
  pid_t m_manager;
  bool m_held;
};

// What the window manager's process is doing, as the system tells it: its state and the processor
// time it has had.
inline std::string ManagerState() {
  const pid_t pid = ManagerPid();
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::ifstream wchanFile("/proc/" + std::to_string(pid) + "/wchan");
  std::string wchan;
  std::getline(wchanFile, wchan);
  const std::size_t end = line.rfind(')');
  std::istringstream fields(end == std::string::npos ? std::string() : line.substr(end + 2));
  std::string state;
  long skip = 0, user = 0, system = 0;
  fields >> state;
  for (int i = 0; i < 10; ++i) fields >> skip;
  fields >> user >> system;
  return "the manager (process " + std::to_string(pid) + ") is " + (state.empty() ? "gone" : "in state " + state + " in " + wchan) +
         ", having run " + std::to_string((user + system) * 1000 / sysconf(_SC_CLK_TCK)) + " ms";
}
