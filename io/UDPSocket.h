#pragma once
// The Ethernet device's socket: a UDP or TCP client on IPv4 over the platform socket, with what
// the device adds to it. The device keeps one for its whole life and creates and closes the
// system socket in it as the link opens and closes, so the device thread always has one wake-up
// to wait on. The thread waits in Wait and calls OnReceive when data is waiting, which hands each
// datagram (or TCP chunk) to the device that owns it.

#include <cstddef>
#include <string>

#include "platform/Socket.h"

// What a socket hands to the device that owns it, on the thread that calls OnReceive.
class IUDPSocketOwner {
 public:
  // One datagram (or TCP chunk) arrived; the bytes live only during the call.
  virtual void OnSocketData(const char* pBytes, std::size_t nCount) = 0;
  // The receiver's host answered a datagram with "port unreachable".
  virtual void OnPeerUnreachable() = 0;

 protected:
  ~IUDPSocketOwner() = default;
};

// Socket types of the Ethernet settings text.
inline constexpr int ETHERNET_SOCKET_TCP = 1;
inline constexpr int ETHERNET_SOCKET_UDP = 2;

// Most bytes one datagram may carry; a longer one is dropped.
inline constexpr std::size_t ETHERNET_DATAGRAM_SIZE = 4096;

class CUDPSocket {
 public:
  // The local port of a socket made without an owner device.
  static constexpr int OWNERLESS_LOCAL_PORT = 5042;

  explicit CUDPSocket(IUDPSocketOwner* pOwner);
  // A datagram socket on local port 5042 that keeps the pointer it is given and has no owner
  // device: what it receives is dropped. A socket that cannot be made shows the same messages as
  // Create.
  explicit CUDPSocket(void* pOwnerPointer);
  CUDPSocket(const CUDPSocket&) = delete;
  CUDPSocket& operator=(const CUDPSocket&) = delete;

  // Creates the socket of the given type (ETHERNET_SOCKET_TCP or ETHERNET_SOCKET_UDP), bound to
  // nLocalPort when that is not 0. A socket that cannot be created shows "Socket was already
  // created." (its local port is taken) or "Socket cannot be created." and answers false.
  bool Create(int nLocalPort, int nSocketType);
  bool IsCreated() const { return m_socket.IsOpen(); }
  bool IsStream() const { return m_nSocketType == ETHERNET_SOCKET_TCP; }
  // The local port of the created socket, 0 when there is none.
  int GetLocalPort() const { return m_socket.LocalPort(); }

  // Connects to host:port (a dotted IPv4 address). A UDP socket then accepts datagrams from that
  // address and port only. Answers 0, EINPROGRESS while a TCP connection is under way, or the
  // system error.
  int Connect(const std::string& strHost, int nPort);
  // The peer Connect named.
  const std::string& GetConnectedHost() const { return m_strConnectedHost; }
  int GetConnectedPort() const { return m_nConnectedPort; }
  // Waits at most nTimeoutMs for a TCP connection under way; 0 once connected, else the error.
  int WaitConnected(int nTimeoutMs);

  // Sends everything (a TCP stream may take several sends), never raising a signal, waiting at
  // most nTimeoutMs in all for room. Answers 0 or the system error.
  int Send(const void* pBytes, std::size_t nCount, int nTimeoutMs);

  // Waits for data (bWatch) or only for Wake, with no time limit.
  WaitResult Wait(bool bWatch, int& error);
  // Makes the current or the next Wait return Woken. Safe from any thread.
  void Wake() { m_socket.Wake(); }

  // Takes what is waiting and hands it to the owner. Answers false when the socket is finished
  // (the TCP peer closed the connection or it failed); the caller then stops watching it, and
  // GetFinishError tells why (ECONNRESET also for a peer that closed in order).
  bool OnReceive();
  int GetFinishError() const { return m_nFinishError; }

  void Close();

  // Formats and counts a failure of this socket with the last system error.
  void ReportError(int nNumber);

  void* GetOwnerPointer() const { return m_pOwnerPointer; }

 private:
  void* m_pOwnerPointer = nullptr;
  IUDPSocketOwner* m_pOwner = nullptr;
  CSocket m_socket;
  int m_nSocketType = 0;
  std::string m_strConnectedHost;
  int m_nConnectedPort = 0;
  bool m_bConnecting = false;
  int m_nFinishError = 0;
  char m_abReceive[ETHERNET_DATAGRAM_SIZE + 1];
};
