/*
 * Runs a view's work behind a catch-all that turns an exception into a warning box, and derives
 * unqualified class names from type information for the captions.
 */
#include "views/base/ViewGuard.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/MessageBox.h"
#include "toolkit/Wnd.h"

bool RunGuarded(CWnd* owner, const char* caption, const std::function<void()>& work, const char* text) {
  try {
    work();
    return true;
  } catch (...) {
    MessageBox(owner ? owner->GetSafeHwnd() : NULL_HWND, text, caption, MB_OK | MB_ICONWARNING);
    return false;
  }
}

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates its result with malloc, so free must release it; null is harmless.
  std::free(demangled);
  // Only the class's own name: no namespaces.
  const std::size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}
