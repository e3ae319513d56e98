#include "io/TVXVeviRODeviceEthernet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceSupport.h"
#include "io/TVXVeviROLinkLoss.h"
#include "io/VeviROStatus.h"

namespace {

// The longest a send keeps its caller (the GUI thread) waiting, for a TCP connection still under
// way and for room to send together.
constexpr int kSendBudgetMs = 500;

// The internal-failure number of a failed wait on the socket in the device thread.
constexpr int kFailureWait = 105;

}  // namespace

CTVXVeviRODeviceEthernet::CTVXVeviRODeviceEthernet() {
  SetParserIndex(PARSER_INDEX_KIVO);
  ResetErrorCounters();
}

CTVXVeviRODeviceEthernet::~CTVXVeviRODeviceEthernet() {
  EndThread(m_bStop, [this] { SignalControl(); });
  Close();
}

void CTVXVeviRODeviceEthernet::ReportError(int nNumber) { g_errEthernet.ReportError(nNumber); }

void CTVXVeviRODeviceEthernet::ReportError(int nNumber, int nSystemError) {
  g_errEthernet.ReportError(nNumber, nSystemError);
}

void CTVXVeviRODeviceEthernet::SignalControl() {
  m_bControl = true;
  m_socket.Wake();
}

int CTVXVeviRODeviceEthernet::Configure(const char* pszSettings, bool) {
  if (pszSettings == nullptr) {
    ReportError(76, EINVAL);
    return GetStatus();
  }
  const std::string text = pszSettings;
  const auto first = text.find(',');
  const auto second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  const std::string host = text.substr(0, first);
  const std::string port =
      first == std::string::npos ? std::string() : text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  const std::string type = second == std::string::npos ? std::string() : text.substr(second + 1);
  {
    CTVXLock lock(GetStateLock());
    m_nLocalPort = 0;
    m_strHost = host;
    m_nRemotePort = LeadingNumber(port);
    m_nSocketType = LeadingNumber(type);
  }
  SetSavedSettings(text);
  SetStatus(VEVIRO_CONFIGURED);
  return VEVIRO_CONFIGURED;
}

int CTVXVeviRODeviceEthernet::GetSettings(char* pBuffer, unsigned nSize) {
  return CopySettingsText(GetSavedSettings(), pBuffer, nSize, GetStatus());
}

int CTVXVeviRODeviceEthernet::Open() {
  // Re-opening an open device closes it first; Close joins the thread, so no lock may be held.
  if (GetStatus() == VEVIRO_OPEN) Close();
  int status;
  {
    CTVXLock lock(GetStateLock());
    status = GetStatus();
    if (status != VEVIRO_CLOSED && status != VEVIRO_CONFIGURED) return status;
    SetStatus(VEVIRO_OPENING);
    CTVXLock sendLock(GetWriteLock());
    if (!m_socket.Create(m_nLocalPort, m_nSocketType)) {
      // Without a socket nothing can be sent or received: say so instead of reporting an open link.
      ReportError(84);
      status = VEVIRO_ERROR;
    } else if (const int error = m_socket.Connect(m_strHost, m_nRemotePort); error != 0 && error != EINPROGRESS) {
      // Connecting a datagram socket also keeps out datagrams from anyone but the receiver.
      ReportError(33, error);
      m_socket.Close();
      status = VEVIRO_ERROR;
    } else {
      m_bSocketFinished = false;
      m_bPeerUnreachable = false;
      m_bOpen = true;
      status = VEVIRO_OPEN;
    }
    SetStatus(status);
  }
  if (status == VEVIRO_OPEN) {
    // A device closed and opened again needs its thread again.
    if (!HasThread()) {
      m_bStop = false;
      CreateThread(ThreadPriority::Normal);
    }
    SignalControl();  // the thread starts watching the socket
  }
  return status;
}

void CTVXVeviRODeviceEthernet::Close() {
  {
    CTVXLock lock(GetStateLock());
    m_bStop = true;
  }
  SignalControl();
  // The thread must be done with the socket before it is closed: the descriptor number is reused
  // by the next open anywhere in the process.
  JoinThread();
  {
    CTVXLock lock(GetStateLock());
    // Not while a send on another thread still uses the socket.
    CTVXLock sendLock(GetWriteLock());
    if (m_socket.IsCreated()) {
      m_socket.Close();
      SetStatus(VEVIRO_CLOSED);
    }
    m_bOpen = false;
  }
  CTVXLock lock(GetReadLock());
  m_lstDatagrams.clear();
  m_nStoredBytes = 0;
}

int CTVXVeviRODeviceEthernet::Write(CTVXVeviROPacket packet, int* pnWritten) {
  return WriteRaw(packet.GetText(), packet.GetLength(), pnWritten);
}

int CTVXVeviRODeviceEthernet::WriteRaw(const char* pBytes, int nLength, int*) {
  if (pBytes == nullptr || nLength < 0) return VEVIRO_ERROR;
  switch (SendTo(pBytes, nLength)) {
    case 1:
      return VEVIRO_OK;
    case -2:
      ReportError(35);
      return VEVIRO_ERROR;
    case -3:
      ReportError(36);
      return VEVIRO_ERROR;
    default:
      return VEVIRO_ERROR;
  }
}

int CTVXVeviRODeviceEthernet::SendTo(const char* pBytes, int nCount) {
  std::string host;
  int port;
  {
    CTVXLock lock(GetStateLock());
    host = m_strHost;
    port = m_nRemotePort;
  }
  // The state lock is not held while the send waits: the device thread needs it for every
  // datagram. The write lock keeps Open and Close off the socket meanwhile.
  CTVXLock sendLock(GetWriteLock());
  const auto start = std::chrono::steady_clock::now();
  if (!m_socket.IsCreated()) {
    ReportError(32, ENOTCONN);
    return -1;
  }
  if (m_bSocketFinished) {
    ReportError(34, ENOTCONN);
    return -3;
  }
  if (!m_socket.IsStream() && (m_socket.GetConnectedHost() != host || m_socket.GetConnectedPort() != port)) {
    // New settings name another receiver: datagrams go there, and only its datagrams come in.
    if (const int error = m_socket.Connect(host, port); error != 0) {
      ReportError(33, error);
      return -2;
    }
  }
  if (m_socket.IsStream()) {
    if (const int error = m_socket.WaitConnected(kSendBudgetMs); error != 0) {
      ReportError(33, error);
      return -2;
    }
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const int remainingMs = std::max(0, kSendBudgetMs - static_cast<int>(waited.count()));
  const int error = m_socket.Send(pBytes, static_cast<std::size_t>(nCount), remainingMs);
  if (error != 0 || m_bPeerUnreachable) {
    ReportError(34, error != 0 ? error : ECONNREFUSED);
    return -3;
  }
  return 1;
}

int CTVXVeviRODeviceEthernet::OnDatagram(const char* pBytes, int nCount) {
  if (pBytes == nullptr || nCount <= 0) return VEVIRO_OK;
  {
    CTVXLock lock(GetReadLock());
    m_lstDatagrams.emplace_back(pBytes, pBytes + nCount);
    m_nStoredBytes += static_cast<std::size_t>(nCount);
    if (m_nStoredBytes >= STORED_DATAGRAM_BYTES) ParseQueued();
  }
  m_bPeerUnreachable = false;
  SetStatus(VEVIRO_OK);
  return VEVIRO_OK;
}

void CTVXVeviRODeviceEthernet::OnSocketData(const char* pBytes, std::size_t nCount) {
  if (VeviRORawHook hook = GetRawHook()) {
    // The hook may change its copy of the count; it changes nothing here.
    std::uint32_t count = static_cast<std::uint32_t>(nCount);
    hook(GetRouteHandle(), pBytes, &count);
  }
  OnDatagram(pBytes, static_cast<int>(nCount));
}

void CTVXVeviRODeviceEthernet::OnPeerUnreachable() {
  m_bPeerUnreachable = true;
  SetStatus(VEVIRO_ERROR);
}

void CTVXVeviRODeviceEthernet::ParseQueued() {
  CTVXLock lock(GetReadLock());
  while (!m_lstDatagrams.empty()) {
    const std::vector<char> datagram = std::move(m_lstDatagrams.front());
    m_lstDatagrams.pop_front();
    m_nStoredBytes -= datagram.size();
    if (!m_procs.Deliver(*this, datagram.data(), datagram.size())) ReportError(99, EINVAL);
  }
}

std::string CTVXVeviRODeviceEthernet::GetHost() {
  CTVXLock lock(GetStateLock());
  return m_strHost;
}

int CTVXVeviRODeviceEthernet::GetRemotePort() {
  CTVXLock lock(GetStateLock());
  return m_nRemotePort;
}

int CTVXVeviRODeviceEthernet::GetSocketType() {
  CTVXLock lock(GetStateLock());
  return m_nSocketType;
}

int CTVXVeviRODeviceEthernet::GetLocalPort() {
  CTVXLock lock(GetStateLock());
  return m_socket.GetLocalPort();
}

void CTVXVeviRODeviceEthernet::ThreadLoop() {
  for (;;) {
    // The socket is only read here while the device is open; Close joins this thread before it
    // closes the socket.
    const bool watch = m_bOpen && !m_bSocketFinished;
    int error = 0;
    const WaitResult seen = m_socket.Wait(watch, error);
    // A hang-up is for the receive to tell apart (an ended connection); any other failed wait is
    // the wait's own.
    const bool socketEvent = watch && (seen == WaitResult::Ready || (seen == WaitResult::Error && error == EIO));
    if (seen == WaitResult::Error && !socketEvent) ReportError(kFailureWait, error);
    try {
      if (m_bControl.exchange(false)) {
        if (m_bStop) break;
        if (!m_bOpen) Open();
      }
      if (socketEvent && !m_socket.OnReceive()) {
        // The receiver closed the TCP connection (or it never came up): nothing more will come,
        // and sends are refused until the link is opened again. Whoever holds the link is told.
        m_bSocketFinished = true;
        SetStatus(VEVIRO_ERROR);
        NotifyLinkLost(GetDeviceHandle(), m_socket.GetFinishError());
      }
      ParseQueued();
    } catch (...) {
      ReportError(87);
    }
  }
}

bool CTVXVeviRODeviceEthernet::IsReadable() { return true; }

bool CTVXVeviRODeviceEthernet::IsWritable() { return true; }

int CTVXVeviRODeviceEthernet::SetTimeoutMode(int) { return VEVIRO_OK; }
