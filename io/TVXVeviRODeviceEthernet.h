#pragma once
// The Ethernet device: talks to the receiver over UDP or TCP on IPv4. Its thread waits on the
// socket, queues every datagram (or TCP chunk) it receives, cuts the queue into packets with
// the bracketed-message processor and hands them to the core. Writes go out at once on the
// caller's thread.
//
// Settings text: host (a dotted IPv4 address), remote port, socket type (1 TCP, 2 UDP).

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROStreamProcSet.h"
#include "io/UDPSocket.h"

class CTVXVeviRODeviceEthernet : public CTVXVeviRODevice, private IUDPSocketOwner {
 public:
  CTVXVeviRODeviceEthernet();
  ~CTVXVeviRODeviceEthernet() override;

  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  // Sends at once, on the caller's thread, the whole block in one datagram or TCP write:
  // VEVIRO_OK when sent, VEVIRO_ERROR otherwise. The caller waits at most half a second (for a
  // TCP connection under way and for room). The written count is left alone.
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  int Configure(const char* pszSettings, bool bReconfigure) override;
  int GetSettings(char* pBuffer, unsigned nSize) override;
  // Makes and connects the socket; VEVIRO_ERROR when it cannot be made or the address is bad.
  int Open() override;
  // Stops and joins the thread, then closes the socket.
  void Close() override;

  // Stores one datagram (or TCP chunk) for the thread; datagrams that arrive before the thread
  // took the previous ones wait in order behind them. Once they hold STORED_DATAGRAM_BYTES, the
  // caller frames them itself, so what waits stays bounded and nothing is lost. (The socket hands
  // its datagrams over on the device thread, which frames each at once.)
  int OnDatagram(const char* pBytes, int nCount);
  static constexpr std::size_t STORED_DATAGRAM_BYTES = std::size_t{64} << 10;
  // The receiver's host answered a datagram with "port unreachable": sends report VEVIRO_ERROR
  // (they still go out) until the receiver is heard from again.
  void OnPeerUnreachable() override;

  // Kept for callers written for the serial port: a network link always answers true to both
  // queries and accepts any time-out mode, which changes nothing.
  bool IsReadable();
  bool IsWritable();
  int SetTimeoutMode(int nMode);

  std::string GetHost();
  int GetRemotePort();
  int GetSocketType();
  // The local port of the open socket, 0 when closed.
  int GetLocalPort();

 protected:
  void ThreadLoop() override;

 private:
  // From the socket: the raw hook sees the bytes first, then OnDatagram stores them.
  void OnSocketData(const char* pBytes, std::size_t nCount) override;
  void SignalControl();
  void ReportError(int nNumber);
  void ReportError(int nNumber, int nSystemError);
  // -1 no socket, -2 connect failed, -3 send failed, 1 sent.
  int SendTo(const char* pBytes, int nCount);
  void ParseQueued();

  std::atomic<bool> m_bOpen{false};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bControl{false};
  // The TCP connection ended or the socket failed: the thread stops watching it.
  std::atomic<bool> m_bSocketFinished{false};
  std::atomic<bool> m_bPeerUnreachable{false};

  // Under the read lock: the datagrams stored for the thread and the bytes they hold.
  std::deque<std::vector<char>> m_lstDatagrams;
  std::size_t m_nStoredBytes = 0;
  CTVXVeviROStreamProcSet m_procs;

  // Lives as long as the device (its wake-up stops the thread); the system socket in it is made
  // by Open and closed by Close.
  CUDPSocket m_socket{this};
  int m_nLocalPort = 0;
  int m_nRemotePort = 0;
  int m_nSocketType = 0;
  std::string m_strHost;
};
