#pragma once
// A window that records every message that reaches it, for tests of code that posts or sends.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Window.h"

class TestWindow {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  // Creates the window on the calling thread, which must pump to receive posted messages.
  TestWindow();
  // Destroys the window and frees the payloads of owning messages it received and nobody took.
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND Handle() const { return m_hWnd; }

  // What reached the window so far, in order (WM_DESTROY excluded).
  std::vector<Message> Messages() const;
  std::vector<Message> Messages(UINT message) const;
  std::size_t Count(UINT message) const;
  // Forgets what was recorded, freeing the untaken payloads of owning messages.
  void Clear();

  // Takes the payload (lParam) of the index-th recorded message of the given number, which the
  // window then no longer frees. Null when there is no such message or it was taken already.
  template <typename T>
  std::unique_ptr<T> TakePayload(UINT message, std::size_t index = 0) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(TakeLParam(message, index)));
  }

  // The answer the window gives to every message (0 unless set).
  void SetResult(LRESULT result);

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LPARAM TakeLParam(UINT message, std::size_t index);
  void FreeUntaken();

  struct Entry {
    Message message;
    bool taken = false;
  };
  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
  LRESULT m_result = 0;
  HWND m_hWnd;
};
