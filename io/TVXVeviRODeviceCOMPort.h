#pragma once
// The serial port device: the serial device whose thread waits for input, for queued writes and
// for the control signal, feeds what it reads to the stream processor the settings chose and
// writes the packets callers queued. Callers never wait for the line.

#include <atomic>

#include "io/TVXVeviROSerialDevice.h"

class CTVXVeviRODeviceCOMPort : public CTVXVeviROSerialDevice {
 public:
  CTVXVeviRODeviceCOMPort();
  ~CTVXVeviRODeviceCOMPort() override;

  // Queues the bytes for the thread (a block longer than 2048 in pieces) and answers VEVIRO_OK;
  // VEVIRO_ERROR, with 0 bytes accepted, while the port is not open or after a write on the line
  // failed.
  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  // An open port takes the new rate, parity and control lines at once.
  int Configure(const char* pszSettings, bool bReconfigure) override;

  // The write time-out mode (0: wire time plus 2 s, 1: wire time plus 10 s).
  void SetTimeoutMode(int nMode);
  int GetTimeoutMode();

 protected:
  void ThreadLoop() override;

 private:
  // Writes one queued packet on the thread, bounded by the write time-out; VEVIRO_OK, or
  // VEVIRO_ERROR with the system error in nError.
  int WriteToPort(const CTVXVeviROPacket& packet, int& nError);
  void DrainWriteQueue();
  void ReadAndDeliver(bool bHangup);

  int m_nTimeoutMode = 0;
  std::atomic<bool> m_bWritePending{false};
};
