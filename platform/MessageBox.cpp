/*
 * Routes message boxes to a replaceable handler, or answers with the default button when there is
 * none. The mutex guards only the shared pointer to the handler, not the call itself.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {
std::mutex g_handlerMutex;
std::shared_ptr<const MessageBoxHandler> g_handler;
}  // namespace

int DefaultMessageBoxButton(UINT type) {
  // The default-button bits become an index from 0: MB_YESNO with MB_DEFBUTTON2 gives 1, hence
  // IDNO. An index past the box's buttons falls back to the first.
  const UINT defaultIndex = (type & MB_DEFMASK) >> 8;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: {
      const int buttons[] = {IDOK, IDCANCEL};
      return buttons[defaultIndex < 2 ? defaultIndex : 0];
    }
    case MB_YESNOCANCEL: {
      const int buttons[] = {IDYES, IDNO, IDCANCEL};
      return buttons[defaultIndex < 3 ? defaultIndex : 0];
    }
    case MB_YESNO: {
      const int buttons[] = {IDYES, IDNO};
      return buttons[defaultIndex < 2 ? defaultIndex : 0];
    }
    default:
      return IDOK;
  }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  auto replacement = handler ? std::make_shared<const MessageBoxHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(g_handlerMutex);
  // After the swap, replacement holds the old handler; it is released after the lock, being
  // declared before it.
  std::swap(g_handler, replacement);
  return replacement ? *replacement : MessageBoxHandler();
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  std::shared_ptr<const MessageBoxHandler> handler;
  {
    // Calling outside the lock lets a handler open another box or install a handler without
    // deadlocking, and the copied pointer keeps it alive if it is replaced meanwhile.
    std::lock_guard lock(g_handlerMutex);
    handler = g_handler;
  }
  if (handler) return (*handler)(owner, text, caption, type);
  const int answer = DefaultMessageBoxButton(type);
  std::fprintf(stderr, "[%s] %s (answered %s)\n", caption.c_str(), text.c_str(),
               answer == IDYES ? "Yes" : answer == IDNO ? "No" : answer == IDCANCEL ? "Cancel" : "OK");
  return answer;
}
