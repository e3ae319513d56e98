#include "io/TVXVeviRODeviceCOMPort.h"

#include <algorithm>
#include <cerrno>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceSupport.h"
#include "io/VeviROStatus.h"

namespace {

constexpr int kThreadWaitMs = 5000;

}  // namespace

CTVXVeviRODeviceCOMPort::CTVXVeviRODeviceCOMPort()
    : CTVXVeviROSerialDevice({&g_errCOMPort, 68, 80, 78, 50, 46, 48, 40, 64, 0}) {
  GetParameters() = MakeCOMPortParameters();
  ResetErrorCounters();
}

CTVXVeviRODeviceCOMPort::~CTVXVeviRODeviceCOMPort() {
  EndThread(m_bStop, [this] { SignalControl(); });
  Close();
}

int CTVXVeviRODeviceCOMPort::Write(CTVXVeviROPacket packet, int* pnWritten) {
  return WriteRaw(packet.GetText(), packet.GetLength(), pnWritten);
}

int CTVXVeviRODeviceCOMPort::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  if (pnWritten != nullptr) *pnWritten = 0;
  // Bytes for a port that is not open, or whose last write failed, would go nowhere: refuse them
  // so the caller can tell the user instead of reporting success.
  if (!m_bOpen || m_bLineFailed || GetStatus() == VEVIRO_ERROR || pBytes == nullptr || nLength < 0)
    return VEVIRO_ERROR;
  // A block longer than one packet is queued whole, in pieces that leave back to back.
  const int source = GetDeviceHandle();
  {
    CTVXLock lock(GetWriteLock());
    QueueRawPieces(m_lstWriteQueue, pBytes, static_cast<std::size_t>(nLength), source);
  }
  if (pnWritten != nullptr) *pnWritten = nLength;
  m_bWritePending = true;
  m_line.Wake();
  return VEVIRO_OK;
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
  // An open port takes the new rate, parity and control lines at once.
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

int CTVXVeviRODeviceCOMPort::GetSettings(char* pBuffer, unsigned nSize) {
  CTVXLock lock(GetStateLock());
  return CopySettingsText(GetSavedSettings(), pBuffer, nSize, GetStatus());
}

int CTVXVeviRODeviceCOMPort::Open() {
  // Re-opening an open port closes it first; Close joins the thread, so no lock may be held here.
  if (m_bOpen) Close();
  int status;
  {
    CTVXLock lock(GetStateLock());
    status = GetStatus();
    if (status == VEVIRO_CLOSED || status == VEVIRO_CONFIGURED) {
      m_strPortPath = m_strPortName;
      SetStatus(VEVIRO_OPENING);
      status = OpenSerialDeviceLine(m_line, m_strPortPath, m_nBaudRate, m_cParity, m_bDtr, m_bRts, g_errCOMPort, 16, 59);
      if (status == VEVIRO_OPEN) {
        m_bLineFailed = false;
        m_bOpen = true;
      }
      SetStatus(status);
    }
  }
  if (status != VEVIRO_OPEN) {
    // The thread is woken only for an open line: woken after a failed open it would try again
    // at once, and again, for as long as the port stays missing.
    return status;
  }
  // A port closed and opened again needs its thread again.
  if (!HasThread()) {
    m_bStop = false;
    CreateThread(ThreadPriority::AboveNormal);
  }
  SignalControl();
  return status;
}

void CTVXVeviRODeviceCOMPort::Close() {
  {
    CTVXLock lock(GetStateLock());
    m_bStop = true;
  }
  SignalControl();
  SetStatus(VEVIRO_CLOSING);
  // The thread must be done with the descriptor before it is closed: the number is reused by
  // the next open anywhere in the process.
  JoinThread();
  int status = VEVIRO_CLOSED;
  {
    CTVXLock lock(GetStateLock());
    if (const int error = m_line.Close(); error != 0) {
      ReportError(86, error);
      status = VEVIRO_ERROR;
    }
    m_bOpen = false;
    m_bLineFailed = false;
  }
  {
    CTVXLock lock(GetWriteLock());
    m_lstWriteQueue.clear();
  }
  m_bWritePending = false;
  SetStatus(status);
}

void CTVXVeviRODeviceCOMPort::SetTimeoutMode(int nMode) {
  CTVXLock lock(GetStateLock());
  m_nTimeoutMode = nMode;
}

int CTVXVeviRODeviceCOMPort::GetTimeoutMode() {
  CTVXLock lock(GetStateLock());
  return m_nTimeoutMode;
}

int CTVXVeviRODeviceCOMPort::WriteTimeoutMs(std::size_t nBytes) {
  CTVXLock lock(GetStateLock());
  // A fixed allowance for a stalled adapter, longer in the patient time-out mode.
  return SerialWriteTimeoutMs(nBytes, m_nBaudRate, m_nTimeoutMode == 0 ? 2000 : 10000);
}

int CTVXVeviRODeviceCOMPort::WriteToPort(const CTVXVeviROPacket& packet, int& nError) {
  nError = EBADF;
  if (!m_line.IsOpen()) {
    ReportError(97, EBADF);
    return VEVIRO_ERROR;
  }
  std::size_t written = 0;
  // Wake-ups during the write mostly mean more queued packets (the flags keep them); only a stop
  // ends it early.
  const int error = m_line.WriteAll(packet.GetText(), packet.GetLength(), written, WriteTimeoutMs(packet.GetLength()),
                                    [this] { return m_bStop.load(); });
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
      // The line took nothing within its time-out or refused the bytes: what is queued behind
      // goes nowhere either. From now on writes are refused, so callers learn of it.
      ReportError(92, error);
      SetStatus(VEVIRO_ERROR);
      CTVXLock lock(GetWriteLock());
      m_lstWriteQueue.clear();
      return;
    }
  }
}

void CTVXVeviRODeviceCOMPort::ReadAndDeliver(bool bHangup) {
  CTVXLock lock(GetReadLock());
  std::size_t got = 0;
  const int readError = m_line.Read(m_abReceive, sizeof m_abReceive, got);
  if (got > 0) {
    if (!m_procs.Deliver(*this, m_abReceive, got, true)) ReportError(14, EINVAL);
    return;
  }
  if (readError != 0 || bHangup) {
    // The adapter was unplugged or the other end closed: the line is gone until it is reopened.
    // One failure, counted once.
    ReportError(53, readError != 0 ? readError : EIO);
    m_bLineFailed = true;
    SetStatus(VEVIRO_ERROR);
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
