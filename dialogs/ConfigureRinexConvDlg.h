#pragma once
// The RINEX converter's dialog: converts a log into RINEX observation and navigation files.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureRinexConvDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 101;
  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureRinexConvDlg(CWnd* parent);
};
