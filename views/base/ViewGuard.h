#pragma once
// The views' last line of defence: a failure inside a view's message processing, a pane's
// painting or a plot's scene building is shown to the user and the window stays usable.

#include <functional>
#include <string>
#include <typeinfo>

class CWnd;

inline constexpr const char* LAST_CHANCE_TEXT = "last chance exception\n";

// Runs work; any exception it throws is caught and shown in a warning box (OK) owned by the
// window, captioned "Class::Method". Answers whether work finished without one.
bool RunGuarded(CWnd* owner, const char* caption, const std::function<void()>& work, const char* text = LAST_CHANCE_TEXT);

// The plain name of an object's most derived class ("CPVTPanePVT"), for captions.
std::string ClassNameOf(const std::type_info& type);
template <typename T>
std::string ClassNameOf(const T& object) {
  return ClassNameOf(typeid(object));
}
