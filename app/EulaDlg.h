#pragma once
// The licence prompt: Accept (IDOK) lets the program start, Decline (IDCANCEL) ends it.

#include "toolkit/Dialog.h"

class CEulaDlg : public CDialog {
 public:
  static constexpr UINT IDD = 228;
  CEulaDlg();

  BOOL OnInitDialog() override;
};
