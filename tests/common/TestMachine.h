#pragma once
// What of the machine the test programs with windows set aside, so that no verdict depends on the
// desktop they happen to run on. The tests that need a setting of their own (a screen's size or
// scale) set it for a child process.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <clocale>
#include <cstdlib>

// Before the application object is made: the desktop's choices of Qt's look (a style, a font
// resolution, a platform theme) are the user's; the tests draw in Qt's own.
inline void SetAsideTheDesktopsLook() {
  for (const char* name : {"QT_STYLE_OVERRIDE", "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME"}) unsetenv(name);
}

// After it, which takes the user's locale: the system's own words in a message (a file's "No such
// file or directory") follow the user's language; the tests compare them in English.
inline void SetAsideTheUsersLanguage() { std::setlocale(LC_MESSAGES, "C"); }
