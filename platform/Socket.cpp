/*
 * Drives non-blocking IPv4 and IPv6 sockets with plain system calls, turning their outcomes into
 * errno values and byte counts. Open creates the descriptor and fixes the family and type that
 * Bind and Connect later hand to Resolve, so it has to come first, except on an object that Accept
 * fills. A TCP connect passes from Connect through a wait for writability to FinishConnect, which
 * reads the outcome. Reads and writes that find nothing to do answer 0 with a count of 0, leaving
 * the waiting to SendAll or the caller. WaitReadable and WaitWritable share one wake-up, while
 * SendAll and WaitConnected wait without it.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Resolves host and port for the socket's family; answers 0 or an errno value.
int Resolve(const std::string& host, std::uint16_t port, bool ipv6, int socketType, sockaddr_storage& address,
            socklen_t& length) {
  addrinfo hints{};
  hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = socketType;
  // AI_PASSIVE with a null host yields the wildcard address, which is how an empty address in Bind
  // comes to mean any interface.
  hints.ai_flags = AI_NUMERICSERV | (host.empty() ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (status != 0 || !found) {
    if (found) freeaddrinfo(found);
    // Only EAI_SYSTEM leaves its cause in errno; the other lookup failures have codes of their own
    // that are no errno values, so they become EHOSTUNREACH.
    return status == EAI_SYSTEM ? errno : EHOSTUNREACH;
  }
  // The first address found is the one used; the list is freed below, so it is copied out.
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  length = found->ai_addrlen;
  freeaddrinfo(found);
  return 0;
}

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it: an error is reported once, and a second call answers 0.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

void IgnoreSigpipe() { std::signal(SIGPIPE, SIG_IGN); }

int CSocket::Open(SocketType type, bool ipv6) {
  if (m_fd >= 0) return EALREADY;
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET,
                        (type == SocketType::Udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  if (type == SocketType::Tcp) {
    // Commands are short lines the receiver should see at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A receiver that loses power or its network says nothing: keep-alive probes find the dead
    // link within about half a minute, and the next read fails with ETIMEDOUT.
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // With 10 seconds of idle time and 4 probes 5 seconds apart, a dead peer is noticed after
    // about 10 + 4 * 5 = 30 seconds.
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
  }
  // The members are set only once the socket exists, so a failed Open leaves the object closed and
  // it can be tried again.
  m_fd = fd;
  m_type = type;
  m_ipv6 = ipv6;
  m_wakeup.Consume();  // a Wake meant for an earlier socket
  return 0;
}

void CSocket::Close() {
  if (m_fd < 0) return;
  close(m_fd);
  // Marks the object closed, so a second Close, or the destructor after one, does not close a
  // number the system may have given to another descriptor.
  m_fd = -1;
}

int CSocket::Bind(const std::string& address, std::uint16_t port) {
  if (m_fd < 0) return EBADF;
  sockaddr_storage local{};
  socklen_t length = 0;
  if (const int error = Resolve(address, port, m_ipv6, m_type == SocketType::Udp ? SOCK_DGRAM : SOCK_STREAM,
                                local, length);
      error != 0) {
    return error;
  }
  if (m_type == SocketType::Tcp) {
    const int on = 1;
    // Must come before bind: it lets a server take its port again while old connections linger in
    // TIME_WAIT. UDP goes without, since there it would let two sockets share one port.
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  return bind(m_fd, reinterpret_cast<const sockaddr*>(&local), length) == 0 ? 0 : errno;
}

std::uint16_t CSocket::LocalPort() const {
  if (m_fd < 0) return 0;
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
}

int CSocket::Connect(const std::string& host, std::uint16_t port) {
  if (m_fd < 0) return EBADF;
  // Resolve would turn an empty host into the wildcard address, which names no peer.
  if (host.empty()) return EDESTADDRREQ;
  sockaddr_storage peer{};
  socklen_t length = 0;
  if (const int error =
          Resolve(host, port, m_ipv6, m_type == SocketType::Udp ? SOCK_DGRAM : SOCK_STREAM, peer, length);
      error != 0) {
    return error;
  }
  for (;;) {
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), length) == 0) return 0;
    if (errno != EINTR) break;
  }
  // A connect interrupted by a signal goes on in the background, so the repeated call may answer
  // EALREADY; for the caller that is the same as a connect under way.
  return errno == EALREADY ? EINPROGRESS : errno;
}

int CSocket::FinishConnect() {
  if (m_fd < 0) return EBADF;
  // An error of 0 means either connected or still under way; getpeername below tells them apart,
  // failing with ENOTCONN until there is a peer.
  if (const int error = SocketError(m_fd); error != 0) return error;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return 0;
  return errno == ENOTCONN ? EINPROGRESS : errno;
}

int CSocket::ConnectAndWait(const std::string& host, std::uint16_t port, int timeoutMs) {
  const int started = Connect(host, port);
  if (started != EINPROGRESS) return started;
  return AwaitConnect(timeoutMs, true);
}

int CSocket::WaitConnected(int timeoutMs) {
  const int outcome = FinishConnect();
  if (outcome != EINPROGRESS) return outcome;
  return AwaitConnect(timeoutMs, false);
}

int CSocket::AwaitConnect(int timeoutMs, bool wakeable) {
  const CWaitDeadline deadline(timeoutMs);
  for (;;) {
    int left = -1;
    if (!deadline.Left(left)) return ETIMEDOUT;
    int error = 0;
    // Only the wakeable wait watches m_wakeup; the other leaves a pending Wake for the thread it
    // was meant for.
    const WaitResult waited =
        wakeable ? WaitWritable(left, error) : WaitForDescriptor(m_fd, true, left, error);
    switch (waited) {
      case WaitResult::Ready: {
        const int outcome = FinishConnect();
        // Writable but not connected: the connect failed and its error was taken already (by a
        // reading thread's receive).
        return outcome == EINPROGRESS ? ENOTCONN : outcome;
      }
      case WaitResult::Woken: return ECANCELED;
      case WaitResult::TimedOut: return ETIMEDOUT;
      case WaitResult::Error: return error;
    }
  }
}

int CSocket::Listen(int backlog) {
  if (m_fd < 0) return EBADF;
  return listen(m_fd, backlog) == 0 ? 0 : errno;
}

int CSocket::Accept(CSocket& client) {
  if (m_fd < 0) return EBADF;
  if (client.IsOpen()) return EALREADY;
  for (;;) {
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so both flags
    // are asked for again here.
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      client.m_fd = fd;
      client.m_type = SocketType::Tcp;
      client.m_ipv6 = m_ipv6;
      return 0;
    }
    if (errno != EINTR) return errno == EWOULDBLOCK ? EAGAIN : errno;
  }
}

int CSocket::Send(const void* data, std::size_t size, std::size_t& sent) {
  sent = 0;
  if (m_fd < 0) return EBADF;
  for (;;) {
    // MSG_NOSIGNAL makes a closed connection answer EPIPE even if IgnoreSigpipe was never called.
    const ssize_t n = send(m_fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
      sent = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    // A full send buffer is no error: the answer is 0 with sent still 0, so callers must look at
    // sent.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
  }
}

int CSocket::SendAll(const void* data, std::size_t size, std::size_t& sent, int timeoutMs) {
  sent = 0;
  const CWaitDeadline deadline(timeoutMs);
  const auto* bytes = static_cast<const char*>(data);
  while (sent < size) {
    std::size_t n = 0;
    // Sending comes before the deadline check, so even a timeout of 0 gets one attempt. If 6 of 10
    // bytes go out, the next round sends the 4 from bytes + 6.
    if (const int error = Send(bytes + sent, size - sent, n); error != 0) return error;
    sent += n;
    // A datagram goes out whole or not at all, so any count above 0 ends the job.
    if (n > 0 && m_type == SocketType::Udp) break;
    if (sent == size) break;
    int left = -1;
    if (!deadline.Left(left)) return ETIMEDOUT;
    int error = 0;
    switch (WaitForDescriptor(m_fd, true, left, error)) {
      case WaitResult::Ready:
      case WaitResult::Woken: break;
      case WaitResult::TimedOut: return ETIMEDOUT;
      case WaitResult::Error: return error;
    }
  }
  return 0;
}

int CSocket::Receive(void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (m_fd < 0) return EBADF;
  const bool datagram = m_type == SocketType::Udp;
  for (;;) {
    // MSG_TRUNC makes recv answer the datagram's full length: 150 bytes arriving for a 100-byte
    // buffer give n = 150, hence got = 100 and EMSGSIZE.
    const ssize_t n = recv(m_fd, buffer, size, datagram ? MSG_TRUNC : 0);
    if (n >= 0) {
      if (datagram) {
        got = std::min(static_cast<std::size_t>(n), size);
        return static_cast<std::size_t>(n) > size ? EMSGSIZE : 0;
      }
      got = static_cast<std::size_t>(n);
      // On TCP a count of 0 means the peer closed its side, unless size was 0, when recv answers 0
      // anyway. On UDP an empty datagram looks the same as nothing waiting.
      return n == 0 && size > 0 ? ECONNRESET : 0;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
  }
}

WaitResult CSocket::WaitReadable(int timeoutMs, int& error) {
  return WaitForDescriptor(m_fd, false, m_wakeup, timeoutMs, error);
}

WaitResult CSocket::WaitWritable(int timeoutMs, int& error) {
  return WaitForDescriptor(m_fd, true, m_wakeup, timeoutMs, error);
}
