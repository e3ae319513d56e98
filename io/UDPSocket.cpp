#include "io/UDPSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kSendStallMs = 2000;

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

CUDPSocket::CUDPSocket(CTVXVeviRODeviceEthernet* pOwner, const std::string& strHost, int nLocalPort, int nSocketType)
    : m_pOwner(pOwner), m_strHost(strHost), m_nSocketType(nSocketType) {
  ResetErrorCounters();
  int error = EINVAL;
  if (nSocketType == ETHERNET_SOCKET_TCP || nSocketType == ETHERNET_SOCKET_UDP) {
    const int type = nSocketType == ETHERNET_SOCKET_TCP ? SOCK_STREAM : SOCK_DGRAM;
    m_fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    error = m_fd < 0 ? errno : 0;
    if (m_fd >= 0 && nLocalPort != 0) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_port = htons(static_cast<std::uint16_t>(nLocalPort));
      local.sin_addr.s_addr = htonl(INADDR_ANY);
      if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = errno;
        ::close(m_fd);
        m_fd = -1;
      }
    }
  }
  if (m_fd < 0) {
    if (error == EADDRINUSE) {
      MessageBox(NULL_HWND, "Socket was already created.", "Zelvior", MB_OK);
    } else {
      MessageBox(NULL_HWND, "Socket cannot be created.", "Zelvior", MB_OK | MB_ICONWARNING);
    }
    errno = error;
  }
}

CUDPSocket::~CUDPSocket() { Close(); }

void CUDPSocket::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_bConnecting = false;
}

void CUDPSocket::ReportError(int nNumber) { g_errDatagramSocket.ReportError(nNumber); }

int CUDPSocket::Connect(const std::string& strHost, int nPort) {
  if (m_fd < 0) return EBADF;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  if (nPort <= 0 || nPort > 65535 || ::inet_pton(AF_INET, strHost.c_str(), &peer.sin_addr) != 1) return EINVAL;
  peer.sin_port = htons(static_cast<std::uint16_t>(nPort));
  int error = 0;
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) error = errno;
  m_bConnecting = error == EINPROGRESS;
  if (error == 0 || error == EINPROGRESS) {
    m_strConnectedHost = strHost;
    m_nConnectedPort = nPort;
  }
  return error;
}

int CUDPSocket::WaitConnected(int nTimeoutMs) {
  if (m_fd < 0) return EBADF;
  if (!m_bConnecting) return 0;
  pollfd p{m_fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, nTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  if (error == 0) m_bConnecting = false;
  return error;
}

ssize_t CUDPSocket::Send(const void* pBytes, std::size_t nCount) {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  const char* bytes = static_cast<const char*>(pBytes);
  std::size_t done = 0;
  while (done < nCount) {
    const ssize_t n = ::send(m_fd, bytes + done, nCount - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      if (!IsStream()) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{m_fd, POLLOUT, 0};
      if (::poll(&p, 1, kSendStallMs) > 0 && (p.revents & POLLOUT)) continue;
      errno = ETIMEDOUT;
    }
    return -1;
  }
  return static_cast<ssize_t>(done);
}

bool CUDPSocket::OnReceive() {
  if (m_fd < 0) return false;
  // A datagram longer than the buffer is reported at its full length and dropped.
  const ssize_t n = ::recv(m_fd, m_abReceive, ETHERNET_DATAGRAM_SIZE, IsStream() ? 0 : MSG_TRUNC);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
    const int error = errno;
    CountError(ReceiveFailure(error));
    if (IsStream()) return false;  // the connection is over
    // A datagram socket lives on: the receiver's port may open again. Until it answers, the
    // device knows its datagrams are refused.
    if (error == ECONNREFUSED && m_pOwner != nullptr) m_pOwner->OnPeerUnreachable();
    return true;
  }
  if (n == 0) {
    if (!IsStream()) return true;  // an empty datagram
    CountError(30);                 // the receiver closed the connection
    return false;
  }
  if (static_cast<std::size_t>(n) > ETHERNET_DATAGRAM_SIZE) {
    CountError(26);
    return true;
  }
  m_abReceive[n] = '\0';
  if (m_pOwner != nullptr) {
    if (VeviRORawHook hook = m_pOwner->GetRawHook()) {
      std::uint32_t count = static_cast<std::uint32_t>(n);
      hook(m_pOwner->GetRouteHandle(), m_abReceive, &count);
    }
    m_pOwner->OnDatagram(m_abReceive, static_cast<int>(n));
  }
  return true;
}
