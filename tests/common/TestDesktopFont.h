#pragma once
// The desktop font the test programs stand in for: the program keeps the desktop's font, and a
// test machine's own default must not decide how the windows the tests look at are laid out.

#include <QApplication>
#include <QFont>

inline QFont TestDesktopFont() {
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  return font;
}

inline void UseTestDesktopFont() { QApplication::setFont(TestDesktopFont()); }
