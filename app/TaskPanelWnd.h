#pragma once
// The task panel of the views navigator: groups of views and tools with 24 x 24 icons.

#include "toolkit/TaskPanel.h"

class CTaskPanelWnd : public CTaskPanel {
 public:
  ~CTaskPanelWnd() override { DestroyWindow(); }
  BOOL Create(CWnd* parent, UINT id = 0, const QRect& rect = QRect());
};
