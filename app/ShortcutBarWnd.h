#pragma once
// The shortcut bar of the views navigator (docking pane 22215), with the program's own look.

#include "toolkit/TaskPanel.h"

class CShortcutBarWnd : public CShortcutBar {
 public:
  ~CShortcutBarWnd() override { DestroyWindow(); }
  // Gives the bar its own theme (the bar owns it).
  void SetOwnTheme();
};
