#pragma once
// What the three stream processors (the framers) share: a device feeds them the bytes of each read
// and takes the finished packets out, oldest first:
//
//   if (proc.Feed(bytes, count) == VEVIRO_PACKETS_READY)
//     while (proc.HasPacket()) { proc.PopPacket(packet); packet.SetSourceHandle(handle); ... }
//
// A framer sits in step 2 of the receive road (described in full, with the library's lock order,
// at the top of TVXVeviRO.h): it runs on the thread of the one device that owns it and turns that
// device's bytes into packets; the device hands each packet on to the core.
//
// Invariants: every byte fed leaves in exactly one packet, in the order it arrived; no packet is
// longer than 2048 bytes; a frame may arrive in any pieces and frames exactly as if it had arrived
// whole, because an unfinished frame carries over to the next Feed. Bytes that complete no frame
// leave as PACKET_KIND_RAW packets; framing never reports an error. When the stream ends (the end
// of a playback file), Flush lets the bytes of an unfinished frame leave as raw data.
//
// Feed, HasPacket and PopPacket each hold the processor's lock for their whole duration, so a
// second thread may drain the queue while the device thread feeds (a playback rewind does). The
// lock is the innermost of the library: nothing else is taken while it is held.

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
