#include "tests/common/PipeReleaser.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <utility>

CPipeReleaser::CPipeReleaser(std::string path) : m_path(std::move(path)), m_thread([this] { Watch(); }) {}

void CPipeReleaser::Done() {
  {
    std::lock_guard lock(m_mutex);
    m_bDone = true;
  }
  m_done.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

bool CPipeReleaser::Released() const {
  std::lock_guard lock(m_mutex);
  return m_bReleased;
}

void CPipeReleaser::Watch() {
  std::unique_lock lock(m_mutex);
  if (m_done.wait_for(lock, std::chrono::milliseconds(kAfterMs), [this] { return m_bDone; })) return;
  m_bReleased = true;
  // A reader releases a writer that waits, a writer (which opens only while a reader is there) a
  // reader that waits; both stay open until the code under test has returned.
  const int reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  m_done.wait(lock, [this] { return m_bDone; });
  for (const int fd : {reader, writer})
    if (fd >= 0) ::close(fd);
}
