#pragma once
// For a test of code that must never wait on a named pipe: should that code open the pipe and wait
// for the pipe's other end after all, the other end is opened after a generous while, so the test
// ends and tells it (Released) instead of hanging.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CPipeReleaser {
 public:
  static constexpr int kAfterMs = 20000;

  explicit CPipeReleaser(std::string path);
  ~CPipeReleaser() { Done(); }
  CPipeReleaser(const CPipeReleaser&) = delete;
  CPipeReleaser& operator=(const CPipeReleaser&) = delete;

  // The code under test has returned: the pipe is left alone from now on.
  void Done();
  // Whether the pipe's other end had to be opened: the code waited on it.
  bool Released() const;

 private:
  void Watch();

  std::string m_path;
  mutable std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_bDone = false;
  bool m_bReleased = false;
  std::thread m_thread;
};
