#pragma once
// The logging dialog: records the receiver's data to log files. Stopping takes three ticks of the
// dialog's one-second timer so the logging queues can drain before the stream closes.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureLoggingDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 146;
  static constexpr UINT SHUTDOWN_TICK_MS = 1000;

  explicit CConfigureLoggingDlg(CWnd* parent);

  // Starts the timed shutdown; the frame hears of the end through SetLogFile with an empty path.
  void StopLogging();
  bool IsShuttingDown() const { return m_bShuttingDown; }

 private:
  void OnTimer(UINT_PTR id);

  bool m_bShuttingDown = false;
  int m_nShutdownTicks = 0;
  int m_nShutdownTickLimit = 2;
};
