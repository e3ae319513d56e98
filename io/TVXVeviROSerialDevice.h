#pragma once
// What the serial port device and the polled serial port device share: the line, its settings,
// and the line operations callers reach from the GUI thread. The two devices count the same
// failures under their own numbers, so each passes its numbers in.

#include <atomic>
#include <string>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROPortDevices.h"
#include "platform/SerialLine.h"

struct SSerialLineFailures {
  CTVXErrorText* pErrors;
  int nBreak;
  int nRts;
  int nDtr;
  int nDsr;
  int nCts;
  int nRlsd;
  int nGetBaudRate;
  int nSetBaudRate;
  int nSetBaudRateSettings;
};

class CTVXVeviROSerialDevice : public CTVXVeviRODevice {
 public:
  // Line operations, under the state lock so that they never race the thread's Open, which puts
  // the same settings on the line; each does nothing on the line while the port is not open.
  // Purge: false when both directions were discarded, true when there is no port or it failed.
  bool Purge();
  void SetBreak(bool bOn);
  void SetRts(bool bOn);
  void SetDtr(bool bOn);
  bool IsDsrOn();
  bool IsCtsOn();
  bool IsRlsdOn();
  int GetBaudRate();
  bool SetBaudRate(int nRate);

  // The path Open opened ("NONE" before the first Open).
  std::string GetPortPath();

 protected:
  explicit CTVXVeviROSerialDevice(const SSerialLineFailures& failures) : m_failures(failures) {}

  // Asks the device thread to look at its control state and wakes it from any wait on the line.
  void SignalControl();
  void ReportError(int nNumber);
  void ReportError(int nNumber, int nSystemError);

  std::atomic<bool> m_bControl{false};

  char m_cParity = 'N';
  bool m_bRts = false;
  bool m_bDtr = false;
  std::string m_strPortPath = "NONE";
  CSerialLine m_line;

 private:
  bool IsModemLineOn(SerialModemLine line, int nFailure);

  SSerialLineFailures m_failures;
};
