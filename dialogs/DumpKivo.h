#pragma once
// The Data Parsing tool's dialog: converts logged binary messages into text tables.

#include "dialogs/ConfigureBaseDlg.h"

class DumpKivo : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 168;
  // Creates the modeless window, hidden, owned by the parent.
  explicit DumpKivo(CWnd* parent);
};
