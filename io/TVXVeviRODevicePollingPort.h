#pragma once
// The polled serial port device, the choice for Bluetooth serial links: the serial device whose
// thread polls every 50 ms, reads in short chunks and writes the queued packets in one batch per
// pass, keeping no read outstanding.

#include <atomic>
#include <cstddef>

#include "io/TVXVeviROSerialDevice.h"

class CTVXVeviRODevicePollingPort : public CTVXVeviROSerialDevice {
 public:
  CTVXVeviRODevicePollingPort();
  ~CTVXVeviRODevicePollingPort() override;

  // Queues the packet for the next pass; VEVIRO_ERROR (nothing queued) while the port is not
  // open or after a write on the line failed. The written count is left alone.
  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  // A reconfiguration of an open port puts the new settings on its line and purges it; the
  // status stays.
  int Configure(const char* pszSettings, bool bReconfigure) override;

  // Writes that failed on the line since construction.
  int GetFailedWrites() const { return m_nFailedWrites; }

 protected:
  void ThreadLoop() override;

 private:
  // Reads what arrives within this pass into the receive buffer; answers the byte count.
  std::size_t ReadPass();
  void WritePass();

  std::atomic<int> m_nFailedWrites{0};
  char m_abWriteBatch[VEVIRO_PACKET_SIZE];
};
