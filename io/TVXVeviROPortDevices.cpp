#include "io/TVXVeviROPortDevices.h"

#include <cerrno>
#include <cstdint>
#include <memory>

#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"

namespace {

// Bits on the wire per byte, with start, parity and stop bits.
constexpr std::int64_t kBitsPerByte = 11;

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
