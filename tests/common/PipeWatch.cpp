#include "tests/common/PipeWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>

CPipeWatch::CPipeWatch(std::string pipe) : m_strPipe(std::move(pipe)), m_thread([this] { Watch(); }) {}

CPipeWatch::~CPipeWatch() {
  LetGo();
  if (m_nReader >= 0) ::close(m_nReader);
}

bool CPipeWatch::LetGo() {
  {
    std::lock_guard lock(m_mutex);
    m_bBack = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
  return m_bSteppedIn;
}

void CPipeWatch::Watch() {
  std::unique_lock lock(m_mutex);
  if (m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [this] { return m_bBack; })) return;
  m_bSteppedIn = true;
  std::fprintf(stderr, "%s: the test's code did not come back within %d ms; the pipe is opened to let it go\n",
               m_strPipe.c_str(), kEventWaitMs);
  // A reader lets an open to write go, and stays, so what is written goes into the pipe. A writer
  // that comes and goes lets an open to read go, and what is read then ends at once.
  m_nReader = ::open(m_strPipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(m_strPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
}
