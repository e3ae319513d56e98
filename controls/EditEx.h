#pragma once
// An edit control that paints its own background colour (its owner sets m_clrBack).

#include "toolkit/Controls.h"

class CEditEx : public CEdit {
 public:
  // Applies m_clrBack as the edit's background (the text keeps its colour).
  void CtlColor();

  COLORREF m_clrBack = 0;
};
