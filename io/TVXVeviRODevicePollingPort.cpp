#include "io/TVXVeviRODevicePollingPort.h"

#include <cstring>

#include "io/TVXErrorCounters.h"
#include "io/VeviROStatus.h"

namespace {

constexpr int kPassWaitMs = 50;
// A read ends when this long passes without a byte.
constexpr int kInterByteMs = 20;
constexpr std::size_t kReadChunk = 150;
// Reads go on while the pass holds fewer bytes than this, so the last chunk still fits.
constexpr std::size_t kReadLimit = VEVIRO_PACKET_SIZE - kReadChunk;
// What a write may take beyond its time on the wire.
constexpr int kWriteAllowanceMs = 2000;

// Failure numbers of this device beyond the shared table: a write that failed or stalled on the
// line, and a line that hung up under a read.
constexpr int kFailureWrite = 102;
constexpr int kFailureRead = 103;

}  // namespace

CTVXVeviRODevicePollingPort::CTVXVeviRODevicePollingPort()
    : CTVXVeviROSerialDevice({&g_errPollingPort, 17, 72, 0, kFailureRead, 101, 69, 81, 79, 51, 47, 49, 41, 66, 67},
                             MakePollingPortParameters()) {
  ResetErrorCounters();
}

CTVXVeviRODevicePollingPort::~CTVXVeviRODevicePollingPort() { EndThread(m_bStop, [this] { SignalControl(); }); }

int CTVXVeviRODevicePollingPort::Write(CTVXVeviROPacket packet, int*) {
  return QueueBlock(packet.GetText(), packet.GetLength(), nullptr);
}

int CTVXVeviRODevicePollingPort::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  return QueueBlock(pBytes, nLength, pnWritten);
}

int CTVXVeviRODevicePollingPort::Configure(const char* pszSettings, bool bReconfigure) {
  CTVXLock lock(GetStateLock());
  SSerialPortSettings settings;
  if (!ReadSettings(pszSettings, settings)) {
    // A refused text never reaches the line: a live port runs on with its old settings.
    if (!bReconfigure) SetStatus(VEVIRO_BAD_SETTINGS);
    return VEVIRO_BAD_SETTINGS;
  }
  if (bReconfigure && m_line.IsOpen()) {
    int error = ApplyToLine(settings);
    if (error == 0) error = m_line.Purge();
    if (error != 0) {
      // The line is back on the old settings and the port stays usable.
      ReportError(75, error);
      return VEVIRO_ERROR;
    }
    StoreSettings(settings, pszSettings);
    return VEVIRO_CONFIGURED;
  }
  StoreSettings(settings, pszSettings);
  SetStatus(VEVIRO_CONFIGURED);
  return VEVIRO_CONFIGURED;
}

std::size_t CTVXVeviRODevicePollingPort::ReadPass() {
  std::size_t offset = 0;
  while (offset < kReadLimit && !m_bStop) {
    int waitError = 0;
    const WaitResult seen = m_line.WaitReadable(kInterByteMs, waitError);
    if (seen != WaitResult::Ready && seen != WaitResult::Error) break;
    const std::size_t got = ReadFromLine(m_abReceive + offset, kReadChunk, seen == WaitResult::Error ? waitError : 0);
    if (got == 0) break;
    offset += got;
  }
  return offset;
}

void CTVXVeviRODevicePollingPort::WritePass() {
  std::size_t batch = 0;
  {
    CTVXLock lock(GetWriteLock());
    // Packets in order while they fit; a packet of the full 2048 bytes goes alone.
    while (!m_lstWriteQueue.empty()) {
      const CTVXVeviROPacket& packet = m_lstWriteQueue.front();
      if (batch + packet.GetLength() > sizeof m_abWriteBatch) break;
      std::memcpy(m_abWriteBatch + batch, packet.GetDataPtr(), packet.GetLength());
      batch += packet.GetLength();
      m_lstWriteQueue.pop_front();
    }
  }
  if (batch == 0) return;
  if (const int error = WriteToLine(m_abWriteBatch, batch, kWriteAllowanceMs); error != 0) {
    ++m_nFailedWrites;
    WriteFailed(kFailureWrite, error);
    return;
  }
  Dequeued(batch);
}

void CTVXVeviRODevicePollingPort::ThreadLoop() {
  for (;;) {
    // A wake-up taken by a read or write wait is still pending in the flag: do not sleep on it.
    m_line.WaitWake(m_bControl ? 0 : kPassWaitMs);
    try {
      if (m_bControl.exchange(false)) {
        if (m_bStop) break;
        if (!m_bOpen) Open();
      }
      if (!m_bOpen || m_bLineFailed) continue;
      if (const std::size_t count = ReadPass(); count > 0) {
        DeliverReceived(count, false);
      }
      WritePass();
    } catch (...) {
      ReportError(89);
    }
  }
}
