/*
 * Runs a TCP or UDP client on one reusable socket object and hands what arrives to an owner.
 * Create has to succeed before Connect; a TCP Connect may answer EINPROGRESS, and WaitConnected
 * then completes it. The receiving thread alternates Wait and OnReceive until OnReceive answers
 * false, which means the socket is not open or the stream has ended. Receive errors are counted
 * under fixed numbers, and for a stream the error is also kept for GetFinishError.
 */
#include "io/UDPSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdint>

#include "io/TVXErrorCounters.h"
#include "platform/MessageBox.h"

namespace {

// The failure number a receive error counts under.
int ReceiveFailure(int error) {
  switch (error) {
    case ENETDOWN: return 23;
    case ENOTCONN: return 24;
    case ESHUTDOWN: return 25;
    case EMSGSIZE: return 26;
    case ECONNABORTED: return 27;
    case ECONNRESET:
    case ECONNREFUSED: return 28;
    default: return 30;
  }
}

}  // namespace

CUDPSocket::CUDPSocket(IUDPSocketOwner* pOwner) : m_pOwner(pOwner) {}

// A constructor cannot answer false, so IsCreated is the way to learn whether Create worked.
CUDPSocket::CUDPSocket(void* pOwnerPointer) : m_pOwnerPointer(pOwnerPointer) {
  Create(OWNERLESS_LOCAL_PORT, ETHERNET_SOCKET_UDP);
}

bool CUDPSocket::Create(int nLocalPort, int nSocketType) {
  ResetErrorCounters();
  // The old socket and the state of its connection go first, so Create can be called again on the
  // same object.
  Close();
  m_nSocketType = nSocketType;
  m_strConnectedHost.clear();
  m_nConnectedPort = 0;
  m_nFinishError = 0;
  // This is the answer for an unknown socket type, which opens nothing.
  int error = EINVAL;
  if (nSocketType == ETHERNET_SOCKET_TCP || nSocketType == ETHERNET_SOCKET_UDP) {
    error = m_socket.Open(nSocketType == ETHERNET_SOCKET_TCP ? SocketType::Tcp : SocketType::Udp);
    if (error == 0 && nLocalPort != 0) {
      // The range is checked before the cast: 70000 cut to 16 bits would bind port 4464.
      error = nLocalPort > 0 && nLocalPort <= 65535 ? m_socket.Bind("", static_cast<std::uint16_t>(nLocalPort)) : EINVAL;
      if (error != 0) m_socket.Close();
    }
  }
  if (error == 0) return true;
  if (error == EADDRINUSE) {
    MessageBox(NULL_HWND, "Socket was already created.", "Zelvior", MB_OK);
  } else {
    MessageBox(NULL_HWND, "Socket cannot be created.", "Zelvior", MB_OK | MB_ICONWARNING);
  }
  // Set last, since showing a message box may itself change errno.
  errno = error;
  return false;
}

void CUDPSocket::Close() {
  m_socket.Close();
  m_bConnecting = false;
}

void CUDPSocket::ReportError(int nNumber) { g_errDatagramSocket.ReportError(nNumber); }

int CUDPSocket::Connect(const std::string& strHost, int nPort) {
  if (!m_socket.IsOpen()) return EBADF;
  // A dotted address only: the device never waits for a name lookup.
  in_addr address{};
  if (nPort <= 0 || nPort > 65535 || ::inet_pton(AF_INET, strHost.c_str(), &address) != 1) return EINVAL;
  const int error = m_socket.Connect(strHost, static_cast<std::uint16_t>(nPort));
  // Remembered for WaitConnected, which has something to wait for only in this state.
  m_bConnecting = error == EINPROGRESS;
  if (error == 0 || error == EINPROGRESS) {
    m_strConnectedHost = strHost;
    m_nConnectedPort = nPort;
  }
  return error;
}

int CUDPSocket::WaitConnected(int nTimeoutMs) {
  if (!m_socket.IsOpen()) return EBADF;
  if (!m_bConnecting) return 0;
  const int error = m_socket.WaitConnected(nTimeoutMs);
  // Cleared on success only, so after a timeout the caller can wait again for the same connection.
  if (error == 0) m_bConnecting = false;
  return error;
}

int CUDPSocket::Send(const void* pBytes, std::size_t nCount, int nTimeoutMs) {
  std::size_t sent = 0;
  return m_socket.SendAll(pBytes, nCount, sent, nTimeoutMs);
}

WaitResult CUDPSocket::Wait(bool bWatch, int& error) {
  // Cleared here because WaitWake is not given the variable.
  error = 0;
  return bWatch ? m_socket.WaitReadable(-1, error) : m_socket.WaitWake(-1);
}

bool CUDPSocket::OnReceive() {
  if (!m_socket.IsOpen()) return false;
  std::size_t got = 0;
  // The buffer is one byte longer than the size passed, which leaves room for the terminating zero
  // behind a full datagram.
  const int error = m_socket.Receive(m_abReceive, ETHERNET_DATAGRAM_SIZE, got);
  if (error == EMSGSIZE) {
    // A datagram longer than the buffer is dropped whole.
    CountError(26);
    return true;
  }
  if (error != 0) {
    CountError(ReceiveFailure(error));
    if (IsStream()) {
      m_nFinishError = error;
      return false;  // the connection is over
    }
    // A datagram socket lives on: the receiver's port may open again. Until it answers, the
    // device knows its datagrams are refused.
    if (error == ECONNREFUSED && m_pOwner != nullptr) m_pOwner->OnPeerUnreachable();
    return true;
  }
  if (got == 0) return true;  // nothing waited, or an empty datagram
  m_abReceive[got] = '\0';
  if (m_pOwner != nullptr) m_pOwner->OnSocketData(m_abReceive, got);
  return true;
}
