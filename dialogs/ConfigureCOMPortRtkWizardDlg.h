#pragma once
// The port dialog of the RTK wizard mode: the port dialog's engine (opening, "[PING]" probing, the
// automatic baud search, device notices, the status pane and title) on a smaller template that
// offers a serial port only. No Bluetooth, USB or Ethernet, no "show all ports"; Close stores the
// serial settings and leaves the Ethernet ones as they were.

#include "dialogs/ConfigureCOMPortDlg.h"

class CConfigureCOMPortRtkWizardDlg : public CConfigureCOMPortDlg {
 public:
  static constexpr UINT IDD = 244;

  explicit CConfigureCOMPortRtkWizardDlg(CWnd* parent);
};
