#pragma once
// UDP and TCP sockets, non-blocking, with waits another thread can cut short (Wake). The receiver
// side of the system uses client sockets (Open, Connect, Send, Receive); Bind, Listen and Accept
// serve local peers, such as a simulated receiver in tests.
//
// Every operation answers 0 or an errno value (see SystemErrorText). Sends never raise SIGPIPE.
// Send and Receive may run on different threads at once; Open, Connect and Close belong to one
// owner, with no other thread inside the object.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Wakeup.h"

enum class SocketType { Tcp, Udp };

// TCP sockets probe a silent peer: after this idle time, this many probes this far apart.
inline constexpr int kKeepAliveIdleSeconds = 10;
inline constexpr int kKeepAliveIntervalSeconds = 5;
inline constexpr int kKeepAliveProbes = 4;

// Ignores SIGPIPE for the whole process, so a write to a closed connection answers EPIPE instead
// of ending the program. Called once at start-up.
void IgnoreSigpipe();

class CSocket {
 public:
  CSocket() = default;
  ~CSocket() { Close(); }
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // Creates the socket for IPv4 (or IPv6 with ipv6 set). EALREADY when one exists.
  int Open(SocketType type, bool ipv6 = false);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  SocketType Type() const { return m_type; }

  // Binds to a local numeric address ("" for any) and port (0: any free one).
  int Bind(const std::string& address, std::uint16_t port);
  // The local port the socket has (0 when none yet).
  std::uint16_t LocalPort() const;

  // Starts connecting to host (a numeric address or a name) and port. UDP: fixes the peer, so
  // Send goes there and Receive takes only its datagrams; answers 0 at once. TCP: answers 0 when
  // connected at once or EINPROGRESS while under way; WaitWritable then FinishConnect tell the
  // outcome. Connecting a connected TCP socket answers EISCONN (the first time after an
  // EINPROGRESS connect completed, possibly 0).
  int Connect(const std::string& host, std::uint16_t port);
  // The outcome of a TCP connect that answered EINPROGRESS: 0, still EINPROGRESS, or its error
  // (ECONNREFUSED, ETIMEDOUT...).
  int FinishConnect();
  // Connect and wait for the outcome at most timeoutMs (-1: no limit); ETIMEDOUT when the time ran
  // out, ECANCELED when Wake cut it short.
  int ConnectAndWait(const std::string& host, std::uint16_t port, int timeoutMs);
  // Waits at most timeoutMs for a TCP connect that answered EINPROGRESS: 0 once connected (at
  // once when it is already), its error, or ETIMEDOUT. Takes no wake-up, so a thread other than the one that waits in
  // WaitReadable may call it while that one waits.
  int WaitConnected(int timeoutMs);

  // TCP servers: listen, then take one waiting connection (EAGAIN when none waits) into client.
  int Listen(int backlog = 4);
  int Accept(CSocket& client);

  // Hands over what the system takes now (a whole datagram on UDP); sent may be less than size on
  // TCP, 0 when there is no room. Never blocks.
  int Send(const void* data, std::size_t size, std::size_t& sent);
  // Sends everything (TCP: in as many pieces as it takes; UDP: the one datagram), waiting for room
  // at most timeoutMs in all; ETIMEDOUT when the time ran out. sent says how much went out. Like
  // WaitConnected it takes no wake-up meant for a reading thread.
  int SendAll(const void* data, std::size_t size, std::size_t& sent, int timeoutMs);
  // Copies what has arrived: on UDP one datagram (EMSGSIZE when it was longer than size: the first
  // size bytes are in buffer, the rest is lost); got 0 when nothing waits. TCP: ECONNRESET also
  // when the peer closed the connection in order. Never blocks.
  int Receive(void* buffer, std::size_t size, std::size_t& got);

  WaitResult WaitReadable(int timeoutMs, int& error);
  WaitResult WaitWritable(int timeoutMs, int& error);
  // Waits for a wake-up alone, open socket or not: Woken or TimedOut. For a thread that has
  // stopped watching a finished connection but must still hear that it is to end.
  WaitResult WaitWake(int timeoutMs) { return WaitForWakeup(m_wakeup, timeoutMs); }
  // Makes the current (or the next) wait return Woken at once. Safe from any thread.
  void Wake() { m_wakeup.Signal(); }

 private:
  // The outcome of a connect under way, waiting with or without the wake-up.
  int AwaitConnect(int timeoutMs, bool wakeable);

  int m_fd = -1;
  SocketType m_type = SocketType::Tcp;
  bool m_ipv6 = false;
  CWakeup m_wakeup;
};
