#pragma once
// The polled serial port device, the choice for Bluetooth serial links: the same settings and
// line as the serial port device, but its thread polls every 50 ms, reads in short chunks and
// writes the queued packets in one batch per pass, keeping no read outstanding.

#include <atomic>
#include <deque>
#include <string>

#include "io/TVXVeviROSerialDevice.h"
#include "io/TVXVeviROStreamProcSet.h"

class CTVXVeviRODevicePollingPort : public CTVXVeviROSerialDevice {
 public:
  CTVXVeviRODevicePollingPort();
  ~CTVXVeviRODevicePollingPort() override;

  // Queues the packet for the next pass; VEVIRO_ERROR (nothing queued) while the port is not
  // open or after a write on the line failed.
  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  int Configure(const char* pszSettings, bool bReconfigure) override;
  int GetSettings(char* pBuffer, unsigned nSize) override;
  int Open() override;
  // Stops and joins the thread, then releases the port.
  void Close() override;

  // Writes that failed on the line since construction.
  int GetFailedWrites() const { return m_nFailedWrites; }

 protected:
  void ThreadLoop() override;

 private:
  // Writes are taken while the port is open and its line has not failed.
  bool IsWritable();
  // Reads what arrives within this pass; answers the byte count, sets the line failed on a
  // hang-up.
  std::size_t ReadPass();
  void WritePass();
  // Answers 0 or the system error of the write.
  int WriteAll(const char* pBytes, std::size_t nCount);

  std::atomic<bool> m_bOpen{false};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bLineFailed{false};
  std::atomic<int> m_nFailedWrites{0};

  std::deque<CTVXVeviROPacket> m_lstWriteQueue;
  char m_abReceive[VEVIRO_PACKET_SIZE];
  char m_abWriteBatch[VEVIRO_PACKET_SIZE];
  CTVXVeviROStreamProcSet m_procs;
};
