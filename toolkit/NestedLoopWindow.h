#pragma once
// A window that runs an event loop of its own (a message box, a popup menu, a file dialog) while
// the code that opened it waits. It is made on the heap: its parent may be destroyed while the loop
// runs (the main window closed under a box of one of its dialogs), and Qt then deletes it with the
// parent, which a window on the stack does not survive. The holder deletes it afterwards when it
// is still there, and says whether it is.

#include <QPointer>

#include <utility>

template <typename Window>
class CNestedLoopWindow {
 public:
  template <typename... Args>
  explicit CNestedLoopWindow(Args&&... args) : m_window(new Window(std::forward<Args>(args)...)) {}
  ~CNestedLoopWindow() { delete m_window.data(); }
  CNestedLoopWindow(const CNestedLoopWindow&) = delete;
  CNestedLoopWindow& operator=(const CNestedLoopWindow&) = delete;

  Window* get() const { return m_window.data(); }
  Window* operator->() const { return m_window.data(); }
  // False once the window went with its parent.
  explicit operator bool() const { return !m_window.isNull(); }

 private:
  QPointer<Window> m_window;
};
