#pragma once
// The Ethernet device's socket: a UDP or TCP client socket on IPv4, made for one device. The
// device thread waits on its descriptor and calls OnReceive when data is waiting, which hands
// each datagram (or TCP chunk) to the raw hook and to the device.

#include <cstddef>
#include <string>
#include <sys/types.h>

class CTVXVeviRODeviceEthernet;

// Socket types of the Ethernet settings text.
inline constexpr int ETHERNET_SOCKET_TCP = 1;
inline constexpr int ETHERNET_SOCKET_UDP = 2;

// Most bytes one datagram may carry; a longer one is dropped.
inline constexpr std::size_t ETHERNET_DATAGRAM_SIZE = 4096;

class CUDPSocket {
 public:
  // Creates the socket of the given type (ETHERNET_SOCKET_TCP or ETHERNET_SOCKET_UDP), bound to
  // localPort when that is not 0. A socket that cannot be created shows "Socket was already
  // created." (its local port is taken) or "Socket cannot be created."; IsCreated then answers
  // false.
  CUDPSocket(CTVXVeviRODeviceEthernet* pOwner, const std::string& strHost, int nLocalPort, int nSocketType);
  ~CUDPSocket();
  CUDPSocket(const CUDPSocket&) = delete;
  CUDPSocket& operator=(const CUDPSocket&) = delete;

  bool IsCreated() const { return m_fd >= 0; }
  int GetDescriptor() const { return m_fd; }
  bool IsStream() const { return m_nSocketType == ETHERNET_SOCKET_TCP; }

  // Connects to host:port (a dotted IPv4 address). A UDP socket then accepts datagrams from that
  // address and port only. Answers 0, EINPROGRESS while a TCP connection is under way, or the
  // system error.
  int Connect(const std::string& strHost, int nPort);
  // The peer Connect named.
  const std::string& GetConnectedHost() const { return m_strConnectedHost; }
  int GetConnectedPort() const { return m_nConnectedPort; }
  // Waits at most timeoutMs for a TCP connection under way; 0 once connected, else the error.
  int WaitConnected(int nTimeoutMs);

  // Sends everything (a TCP stream may take several sends), never raising a signal. The byte
  // count, or -1 with errno.
  ssize_t Send(const void* pBytes, std::size_t nCount);

  // Takes what is waiting and hands it to the owner. Answers false when the socket is finished
  // (the TCP peer closed the connection or it failed); the caller then stops watching it.
  bool OnReceive();

  void Close();

  // Formats and counts a failure of this socket with the last system error.
  void ReportError(int nNumber);

 private:
  CTVXVeviRODeviceEthernet* m_pOwner;
  std::string m_strHost;
  int m_nSocketType;
  int m_fd = -1;
  std::string m_strConnectedHost;
  int m_nConnectedPort = 0;
  bool m_bConnecting = false;
  char m_abReceive[ETHERNET_DATAGRAM_SIZE + 1];
};
