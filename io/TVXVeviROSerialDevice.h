#pragma once
// What the serial port device and the polled serial port device share: the line, its settings,
// and the line operations callers reach from the GUI thread. The two devices count the same
// failures under their own numbers, so each passes its numbers in.

#include <atomic>
#include <string>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviRODeviceSupport.h"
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
  // Changes the rate of the open line and keeps it as the device's rate (write time-outs and
  // GetSettings follow it); false, nothing changed, when the line refuses it or is not open.
  bool SetBaudRate(int nRate);

  // The path Open opened ("NONE" before the first Open).
  std::string GetPortPath();

 protected:
  explicit CTVXVeviROSerialDevice(const SSerialLineFailures& failures) : m_failures(failures) {}

  // Asks the device thread to look at its control state and wakes it from any wait on the line.
  void SignalControl();
  void ReportError(int nNumber);
  void ReportError(int nNumber, int nSystemError);

  // Under the state lock. Reads a settings text; false, with nothing changed, when it is refused:
  // a wrong field count, a parser type that names no stream processor, or a baud rate that is no
  // positive number.
  bool ReadSettings(const char* pszSettings, SSerialPortSettings& settings);
  // Puts settings on the open line; on failure the line goes back to the device's own settings
  // and the error is answered (0 when they were applied).
  int ApplyToLine(const SSerialPortSettings& settings);
  // Makes accepted settings the device's own.
  void StoreSettings(const SSerialPortSettings& settings, const char* pszSettings);

  std::atomic<bool> m_bControl{false};

  std::string m_strPortName;
  int m_nBaudRate = 0;
  char m_cParity = 'N';
  bool m_bRts = false;
  bool m_bDtr = false;
  std::string m_strPortPath = "NONE";
  CSerialLine m_line;

 private:
  bool IsModemLineOn(SerialModemLine line, int nFailure);

  SSerialLineFailures m_failures;
};
