#pragma once
// The port dialog: connects the program to the receiver and remembers how it last connected.

#include <array>

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureCOMPortDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 243;
  static constexpr std::array<int, 8> kBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

  explicit CConfigureCOMPortDlg(CWnd* parent);

  // Closes the receiver connection this dialog opened and tells the frame at once.
  BOOL Disconnect();

  // The selected baud rate.
  int GetBaudRate() const;
  // Selects the rate when it is one of the eight; any other value changes nothing.
  void SetBaudRate(int baud);

  // The baud rate last selected in any port dialog of the process.
  static int GetCurrentBaudRate() { return s_nCurrentBaudRate; }

 private:
  std::size_t m_nBaudIndex = kBaudRates.size() - 1;
  static inline int s_nCurrentBaudRate = 115200;
};
