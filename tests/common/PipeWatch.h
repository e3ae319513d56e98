#pragma once
// Stands by while a test gives a named pipe that nobody uses to code that must refuse it without
// opening it as it would a file: such an open waits for the other end (to read, for a writer; to
// write, for a reader) and would hold the test until the test runner's time-out. When the code
// has not come back (LetGo) within kEventWaitMs, the watch opens the pipe both ways itself, so the
// open returns; LetGo then answers that it had to, and the test fails at once with its message.
// The watch keeps its reading end open until it goes, so what the code writes meanwhile never
// finds a pipe without a reader.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/common/EventWait.h"

class CPipeWatch {
 public:
  explicit CPipeWatch(std::string pipe);
  ~CPipeWatch();
  CPipeWatch(const CPipeWatch&) = delete;
  CPipeWatch& operator=(const CPipeWatch&) = delete;

  // The code came back: ends the watch, and answers whether the pipe had to be opened to let it.
  bool LetGo();

 private:
  void Watch();

  std::string m_strPipe;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bBack = false;
  bool m_bSteppedIn = false;
  int m_nReader = -1;  // the watch's own end, once it had to step in
  std::thread m_thread;
};
