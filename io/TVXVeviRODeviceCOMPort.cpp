#include "io/TVXVeviRODeviceCOMPort.h"

#include <cerrno>

#include "io/TVXErrorCounters.h"
#include "io/VeviROStatus.h"

namespace {

constexpr int kThreadWaitMs = 5000;

}  // namespace

CTVXVeviRODeviceCOMPort::CTVXVeviRODeviceCOMPort()
    : CTVXVeviROSerialDevice({&g_errCOMPort, 16, 59, 86, 53, 14, 68, 80, 78, 50, 46, 48, 40, 64, 0},
                             MakeCOMPortParameters()) {
  ResetErrorCounters();
}

CTVXVeviRODeviceCOMPort::~CTVXVeviRODeviceCOMPort() { EndThread(m_bStop, [this] { SignalControl(); }); }

int CTVXVeviRODeviceCOMPort::Write(CTVXVeviROPacket packet, int* pnWritten) {
  return WriteRaw(packet.GetText(), packet.GetLength(), pnWritten);
}

int CTVXVeviRODeviceCOMPort::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  const int status = QueueBlock(pBytes, nLength, pnWritten);
  if (status == VEVIRO_OK) {
    m_bWritePending = true;
    m_line.Wake();
  }
  return status;
}

int CTVXVeviRODeviceCOMPort::Configure(const char* pszSettings, bool) {
  CTVXLock lock(GetStateLock());
  SSerialPortSettings settings;
  if (!ReadSettings(pszSettings, settings)) {
    // A refused text never reaches the line: an open port runs on with its old settings and
    // stays usable.
    if (!m_line.IsOpen()) SetStatus(VEVIRO_BAD_SETTINGS);
    return VEVIRO_BAD_SETTINGS;
  }
  if (m_line.IsOpen()) {
    if (const int error = ApplyToLine(settings); error != 0) {
      ReportError(71, error);
      return VEVIRO_ERROR;
    }
  }
  StoreSettings(settings, pszSettings);
  SetStatus(VEVIRO_CONFIGURED);
  return VEVIRO_CONFIGURED;
}

void CTVXVeviRODeviceCOMPort::SetTimeoutMode(int nMode) {
  CTVXLock lock(GetStateLock());
  m_nTimeoutMode = nMode;
}

int CTVXVeviRODeviceCOMPort::GetTimeoutMode() {
  CTVXLock lock(GetStateLock());
  return m_nTimeoutMode;
}

int CTVXVeviRODeviceCOMPort::WriteToPort(const CTVXVeviROPacket& packet, int& nError) {
  nError = EBADF;
  if (!m_line.IsOpen()) {
    ReportError(97, EBADF);
    return VEVIRO_ERROR;
  }
  // A fixed allowance for a stalled adapter, longer in the patient time-out mode. While the write
  // waits for room the receiver's answers are read: a receiver that cannot get its answers out
  // stops taking what it is sent.
  const int error = WriteToLine(packet.GetText(), packet.GetLength(), GetTimeoutMode() == 0 ? 2000 : 10000, [this] {
    ReadAndDeliver(false);
    return !m_bLineFailed;
  });
  nError = error;
  switch (error) {
    case 0:
      return VEVIRO_OK;
    case ECANCELED:
      ReportError(95, error);
      return VEVIRO_ERROR;
    case ETIMEDOUT:
      ReportError(94, error);
      return VEVIRO_ERROR;
    default:
      ReportError(96, error);
      return VEVIRO_ERROR;
  }
}

void CTVXVeviRODeviceCOMPort::DrainWriteQueue() {
  // Take the queue and write outside the lock, so callers queueing more never wait for the line.
  std::deque<CTVXVeviROPacket> batch;
  {
    CTVXLock lock(GetWriteLock());
    batch.swap(m_lstWriteQueue);
  }
  for (const CTVXVeviROPacket& packet : batch) {
    int error = 0;
    if (WriteToPort(packet, error) != VEVIRO_OK) {
      // The line took nothing within its time-out or refused the bytes.
      WriteFailed(92, error);
      return;
    }
    Dequeued(static_cast<std::size_t>(packet.GetLength()));
  }
}

void CTVXVeviRODeviceCOMPort::ReadAndDeliver(bool bHangup) {
  CTVXLock lock(GetReadLock());
  if (const std::size_t got = ReadFromLine(m_abReceive, sizeof m_abReceive, bHangup ? EIO : 0); got > 0) {
    DeliverReceived(got, true);
  }
}

void CTVXVeviRODeviceCOMPort::ThreadLoop() {
  for (;;) {
    const bool watchLine = m_bOpen && !m_bLineFailed;
    // A signal taken by a wait inside a write is still pending in the flags: do not sleep on it.
    const int timeout = (m_bControl || m_bWritePending) ? 0 : kThreadWaitMs;
    int error = 0;
    const WaitResult seen = watchLine ? m_line.WaitReadable(timeout, error) : m_line.WaitWake(timeout);
    // A wait that fails on the line itself (hang-up, descriptor gone) is the line failing.
    const bool lineFailed = watchLine && seen == WaitResult::Error && (error == EIO || error == EBADF);
    try {
      if (m_bControl.exchange(false) || seen == WaitResult::TimedOut) {
        if (m_bStop) break;
        if (!m_bOpen) Open();
      }
      if (m_bWritePending.exchange(false)) DrainWriteQueue();
      if (watchLine && (seen == WaitResult::Ready || lineFailed)) ReadAndDeliver(lineFailed);
      if (seen == WaitResult::Error && !lineFailed) ReportError(31, error);
    } catch (...) {
      ReportError(85);
    }
  }
}
