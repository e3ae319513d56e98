#pragma once
// The window inside the "Input Terminal" docking pane: typed and scripted receiver commands.

#include "toolkit/Wnd.h"

class CTerminalWnd : public CWnd {
 public:
  ~CTerminalWnd() override { DestroyWindow(); }

  // Gives the keyboard focus to the command line.
  void FocusCommandEdit() { SetFocus(); }
};
