#include "io/TVXVeviROPortDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"
#include "io/TVXVeviRODeviceSupport.h"
#include "io/VeviROStatus.h"

namespace {

// Bits on the wire per byte, with start, parity and stop bits.
constexpr std::int64_t kBitsPerByte = 11;

// The outcome of the last open of each serial path (0: it opened).
struct SerialOpenOutcomes {
  std::mutex mutex;
  std::map<std::string, int> errors;
};

SerialOpenOutcomes& OpenOutcomes() {
  static SerialOpenOutcomes outcomes;
  return outcomes;
}

struct LinkLossWindows {
  std::mutex mutex;
  std::vector<HWND> windows;
};

LinkLossWindows& LossWindows() {
  static LinkLossWindows windows;
  return windows;
}

void NoteSerialOpen(const std::string& strPath, int nError) {
  SerialOpenOutcomes& outcomes = OpenOutcomes();
  std::lock_guard lock(outcomes.mutex);
  outcomes.errors[strPath] = nError;
}

}  // namespace

void RegisterVeviROPortDevices() {
  RegisterVeviRODeviceType(DEVICE_TYPE_COM, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceCOMPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_POLLING, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODevicePollingPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_ETHERNET, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceEthernet>();
  });
}

void AddLinkLossWindow(HWND hWnd) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  if (std::find(list.windows.begin(), list.windows.end(), hWnd) == list.windows.end()) list.windows.push_back(hWnd);
}

void RemoveLinkLossWindow(HWND hWnd) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  list.windows.erase(std::remove(list.windows.begin(), list.windows.end(), hWnd), list.windows.end());
}

void NotifyLinkLost(int nDevice, int nError) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  for (const HWND hWnd : list.windows) {
    PostMessage(hWnd, WM_TVX_LINK_LOST, static_cast<WPARAM>(static_cast<std::uint32_t>(nDevice)),
                static_cast<LPARAM>(nError));
  }
}

SerialParity SerialParityOf(char cParity) {
  return cParity == 'E' ? SerialParity::Even : cParity == 'O' ? SerialParity::Odd : SerialParity::None;
}

int ApplySerialDeviceSettings(CSerialLine& line, int nBaudRate, char cParity, bool bDtr, bool bRts) {
  if (const int error = line.SetLine(nBaudRate, SerialParityOf(cParity)); error != 0) return error;
  if (const int error = line.SetDtr(bDtr); error != 0 && error != ENOTSUP) return error;
  if (const int error = line.SetRts(bRts); error != 0 && error != ENOTSUP) return error;
  return 0;
}

int SerialWriteTimeoutMs(std::size_t nBytes, int nBaudRate, int nAllowanceMs) {
  const std::int64_t baud = nBaudRate > 0 ? nBaudRate : 9600;
  return static_cast<int>(static_cast<std::int64_t>(nBytes) * kBitsPerByte * 2000 / baud + nAllowanceMs);
}

int ReadSerialModemLine(const CSerialLine& line, SerialModemLine which, bool& bOn) {
  bOn = false;
  ModemLines lines;
  if (const int error = line.GetModemLines(lines); error != 0) return error;
  bOn = which == SerialModemLine::Dsr ? lines.dsr : which == SerialModemLine::Cts ? lines.cts : lines.dcd;
  return 0;
}

int OpenSerialDeviceLine(CSerialLine& line, const std::string& strPath, int nBaudRate, char cParity, bool bDtr,
                         bool bRts, CTVXErrorText& errors, int nOpenFailure, int nSetupFailure) {
  const int openError = line.Open(strPath);
  NoteSerialOpen(strPath, openError);
  if (openError != 0) {
    errors.ReportError(nOpenFailure, openError);
    return VEVIRO_ERROR;
  }
  int error = ApplySerialDeviceSettings(line, nBaudRate, cParity, bDtr, bRts);
  if (error == 0) error = line.Purge();
  if (error != 0) {
    errors.ReportError(nSetupFailure, error);
    return VEVIRO_ERROR;
  }
  return VEVIRO_OPEN;
}

int GetSerialOpenError(const std::string& strPath) {
  SerialOpenOutcomes& outcomes = OpenOutcomes();
  std::lock_guard lock(outcomes.mutex);
  const auto found = outcomes.errors.find(strPath);
  return found == outcomes.errors.end() ? 0 : found->second;
}

void SetSerialControlLine(CSerialLine& line, SerialControlLine which, bool bOn, CTVXErrorText& errors, int nFailure) {
  if (!line.IsOpen()) return;
  const int error = which == SerialControlLine::Break ? line.SetBreak(bOn)
                    : which == SerialControlLine::Rts ? line.SetRts(bOn)
                                                      : line.SetDtr(bOn);
  if (error != 0) errors.ReportError(nFailure, error);
}

bool IsSerialModemLineOn(const CSerialLine& line, SerialModemLine which, CTVXErrorText& errors, int nFailure) {
  if (!line.IsOpen()) return false;
  bool on = false;
  if (const int error = ReadSerialModemLine(line, which, on); error != 0) {
    errors.ReportError(nFailure, error);
    return false;
  }
  return on;
}

int ReadSerialBaudRate(const CSerialLine& line, CTVXErrorText& errors, int nFailure) {
  if (!line.IsOpen()) return 0;
  int rate = 0;
  if (const int error = line.GetBaudRate(rate); error != 0 || rate == 0) errors.ReportError(nFailure, error);
  return rate;
}

bool SetSerialBaudRate(CSerialLine& line, int nRate, char cParity, CTVXErrorText& errors, int nFailure,
                       int nClosedFailure) {
  if (!line.IsOpen()) {
    if (nClosedFailure != 0) errors.ReportError(nClosedFailure, EBADF);
    return false;
  }
  if (const int error = line.SetLine(nRate, SerialParityOf(cParity)); error != 0) {
    errors.ReportError(nFailure, error);
    return false;
  }
  return true;
}
