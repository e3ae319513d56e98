#include "io/TVXVeviRODevicePollingPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceSupport.h"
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
    : CTVXVeviROSerialDevice({&g_errPollingPort, 69, 81, 79, 51, 47, 49, 41, 66, 67}) {
  GetParameters() = MakePollingPortParameters();
  ResetErrorCounters();
}

CTVXVeviRODevicePollingPort::~CTVXVeviRODevicePollingPort() {
  EndThread(m_bStop, [this] { SignalControl(); });
  Close();
}

bool CTVXVeviRODevicePollingPort::IsWritable() {
  return m_bOpen && !m_bLineFailed && GetStatus() != VEVIRO_ERROR;
}

int CTVXVeviRODevicePollingPort::Write(CTVXVeviROPacket packet, int*) {
  if (!IsWritable()) return VEVIRO_ERROR;
  CTVXLock lock(GetWriteLock());
  m_lstWriteQueue.push_back(packet);
  return VEVIRO_OK;
}

int CTVXVeviRODevicePollingPort::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  if (pnWritten != nullptr) *pnWritten = 0;
  if (pBytes == nullptr || nLength < 0 || !IsWritable()) return VEVIRO_ERROR;
  // A block longer than one packet is queued whole, in pieces that leave back to back.
  const int source = GetDeviceHandle();
  {
    CTVXLock lock(GetWriteLock());
    QueueRawPieces(m_lstWriteQueue, pBytes, static_cast<std::size_t>(nLength), source);
  }
  if (pnWritten != nullptr) *pnWritten = nLength;
  return VEVIRO_OK;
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

int CTVXVeviRODevicePollingPort::GetSettings(char* pBuffer, unsigned nSize) {
  return CopySettingsText(GetSavedSettings(), pBuffer, nSize, GetStatus());
}

int CTVXVeviRODevicePollingPort::Open() {
  // Re-opening an open port closes it first; Close joins the thread, so no lock may be held here.
  if (m_bOpen) Close();
  int status;
  {
    CTVXLock lock(GetStateLock());
    status = GetStatus();
    if (status != VEVIRO_CLOSED && status != VEVIRO_CONFIGURED) return status;
    m_strPortPath = m_strPortName;
    SetStatus(VEVIRO_OPENING);
    status = OpenSerialDeviceLine(m_line, m_strPortPath, m_nBaudRate, m_cParity, m_bDtr, m_bRts, g_errPollingPort, 17, 72);
    if (status == VEVIRO_OPEN) {
      m_bLineFailed = false;
      m_bOpen = true;
    }
    SetStatus(status);
  }
  // A port closed and opened again needs its thread again.
  if (status == VEVIRO_OPEN && !HasThread()) {
    m_bStop = false;
    CreateThread(ThreadPriority::AboveNormal);
  }
  return status;
}

void CTVXVeviRODevicePollingPort::Close() {
  SetStatus(VEVIRO_CLOSING);
  m_bStop = true;
  SignalControl();
  // The thread must be done with the descriptor before it is closed: the number is reused by
  // the next open anywhere in the process.
  JoinThread();
  int status = VEVIRO_CLOSED;
  {
    CTVXLock lock(GetStateLock());
    if (const int error = m_line.Close(); error != 0) status = VEVIRO_ERROR;
    m_bOpen = false;
    m_bLineFailed = false;
  }
  {
    CTVXLock lock(GetWriteLock());
    m_lstWriteQueue.clear();
  }
  SetStatus(status);
}

std::size_t CTVXVeviRODevicePollingPort::ReadPass() {
  std::size_t offset = 0;
  while (offset < kReadLimit && !m_bStop) {
    int waitError = 0;
    const WaitResult seen = m_line.WaitReadable(kInterByteMs, waitError);
    if (seen != WaitResult::Ready && seen != WaitResult::Error) break;
    std::size_t got = 0;
    const int readError = m_line.Read(m_abReceive + offset, kReadChunk, got);
    if (got > 0) {
      offset += got;
      continue;
    }
    if (readError != 0 || seen == WaitResult::Error) {
      // The adapter or the link went away: stop watching the line and refuse writes, so the
      // callers' "check power and cables" path is reached.
      ReportError(kFailureRead, readError != 0 ? readError : waitError);
      m_bLineFailed = true;
      SetStatus(VEVIRO_ERROR);
    }
    break;
  }
  return offset;
}

int CTVXVeviRODevicePollingPort::WriteAll(const char* pBytes, std::size_t nCount) {
  int baud;
  {
    CTVXLock lock(GetStateLock());
    baud = m_nBaudRate;
  }
  std::size_t written = 0;
  // A short write sends the rest; only a stop cuts the wait for room short.
  return m_line.WriteAll(pBytes, nCount, written, SerialWriteTimeoutMs(nCount, baud, kWriteAllowanceMs),
                         [this] { return m_bStop.load(); });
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
  if (const int error = WriteAll(m_abWriteBatch, batch); error != 0) {
    ++m_nFailedWrites;
    ReportError(kFailureWrite, error);
    SetStatus(VEVIRO_ERROR);
    CTVXLock lock(GetWriteLock());
    m_lstWriteQueue.clear();
  }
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
        if (!m_procs.Deliver(*this, m_abReceive, count)) ReportError(101, EINVAL);
      }
      WritePass();
    } catch (...) {
      ReportError(89);
    }
  }
}
