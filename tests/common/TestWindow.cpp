/*
 * Records the messages a window handle receives and lets a test count them, copy them or take
 * their payloads. The handler and the queries share m_entries under m_mutex. An entry's taken flag
 * settles who frees its payload: once TakeLParam has set it, FreeUntaken passes the entry over.
 */
#include "tests/common/TestWindow.h"

// m_hWnd is declared last, so the mutex, the entries and the result are ready should a message
// arrive while the handle is being made.
TestWindow::TestWindow()
    : m_hWnd(CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(message, wParam, lParam);
      })) {}

TestWindow::~TestWindow() {
  DestroyWindowHandle(m_hWnd);
  FreeUntaken();
}

LRESULT TestWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(m_mutex);
  if (message != WM_DESTROY) m_entries.push_back({{message, wParam, lParam}});
  return m_result;
}

std::vector<TestWindow::Message> TestWindow::Messages() const {
  std::lock_guard lock(m_mutex);
  std::vector<Message> result;
  for (const auto& entry : m_entries) result.push_back(entry.message);
  return result;
}

std::vector<TestWindow::Message> TestWindow::Messages(UINT message) const {
  std::lock_guard lock(m_mutex);
  std::vector<Message> result;
  for (const auto& entry : m_entries) {
    if (entry.message.message == message) result.push_back(entry.message);
  }
  return result;
}

std::size_t TestWindow::Count(UINT message) const { return Messages(message).size(); }

void TestWindow::Clear() {
  // FreeUntaken locks m_mutex itself, and a std::mutex must not be locked twice by one thread, so
  // it runs before the lock here.
  FreeUntaken();
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

void TestWindow::SetResult(LRESULT result) {
  std::lock_guard lock(m_mutex);
  m_result = result;
}

LPARAM TestWindow::TakeLParam(UINT message, std::size_t index) {
  std::lock_guard lock(m_mutex);
  for (auto& entry : m_entries) {
    if (entry.message.message != message) continue;
    // index counts only entries of this message number: with index 1, the first match lowers it to
    // 0 and the second is taken.
    if (index-- == 0) {
      if (entry.taken) return 0;
      entry.taken = true;
      return entry.message.lParam;
    }
  }
  return 0;
}

void TestWindow::FreeUntaken() {
  std::vector<Message> untaken;
  {
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_entries) {
      if (!entry.taken) {
        entry.taken = true;
        untaken.push_back(entry.message);
      }
    }
  }
  // The payloads are freed from the copies once the lock is released, so FreeMessagePayload runs
  // without m_mutex held.
  for (const auto& message : untaken) FreeMessagePayload(message.message, message.wParam, message.lParam);
}
