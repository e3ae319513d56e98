#pragma once
// What the three stream processors share: a device feeds them the bytes of each read and takes
// the finished packets out, oldest first:
//
//   if (proc.Feed(bytes, count) == VEVIRO_PACKETS_READY)
//     while (proc.HasPacket()) { proc.PopPacket(packet); packet.SetSourceHandle(handle); ... }
//
// Feed, HasPacket and PopPacket each hold the processor's lock for their whole duration, so a
// second thread may drain the queue while the device thread feeds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/TVXLock.h"
#include "io/TVXVeviROPacket.h"
#include "io/VeviROStatus.h"

class CTVXVeviROStreamProc {
 public:
  explicit CTVXVeviROStreamProc(int deviceHandle) : m_nDeviceHandle(deviceHandle) {}
  CTVXVeviROStreamProc(const CTVXVeviROStreamProc&) = delete;
  CTVXVeviROStreamProc& operator=(const CTVXVeviROStreamProc&) = delete;
  // Drops every queued packet.
  virtual ~CTVXVeviROStreamProc() = default;

  // Runs the bytes through the framing state machine; VEVIRO_PACKETS_READY when at least one
  // packet was queued during the call, else 0. An unfinished frame carries over to the next call.
  virtual int Feed(const void* bytes, std::size_t count) = 0;

  bool HasPacket();
  // Moves the oldest queued packet into packet (left alone when the queue is empty).
  CTVXVeviROPacket& PopPacket(CTVXVeviROPacket& packet);
  // Drops every queued packet.
  void DropPackets();

  // The handle stamped into the source of every packet queued from now on.
  void SetDeviceHandle(int handle);
  int GetDeviceHandle();

 protected:
  // With the lock held: queues count bytes (at most 2048) as a packet of kind. False for no bytes.
  bool Enqueue(const std::uint8_t* bytes, std::size_t count, int kind);
  // With the lock held: moves the bytes from p up to stop onto the raw run of length bytes in
  // buffer (VEVIRO_PACKET_SIZE of them), a full run leaving as a raw packet first; p ends at stop.
  // Answers whether a packet was queued.
  bool AppendRawRun(const std::uint8_t*& p, const std::uint8_t* stop, std::uint8_t* buffer, std::size_t& length);

  CTVXCriticalSection m_lock;

 private:
  // The queue holds each packet's valid bytes back to back rather than whole 2 KB packets, so a
  // short frame costs only its own bytes on the way in and out; both vectors keep their capacity
  // once drained, so a device that drains after every read makes no allocation.
  struct QueuedPacket {
    std::size_t offset;
    std::size_t length;
    int kind;
    int source;
  };
  std::vector<std::uint8_t> m_abQueueBytes;
  std::vector<QueuedPacket> m_lstQueue;
  std::size_t m_nHead = 0;  // the oldest packet not yet taken
  int m_nDeviceHandle;
};
