#pragma once
// What the three stream processors (the framers) share: a device feeds them the bytes of each read
// and takes the finished packets out, oldest first:
//
//   if (proc.Feed(bytes, count) == VEVIRO_PACKETS_READY) {
//     proc.TakePackets(batch);     // every packet of the read, under one lock
//     batch.SetSource(handle); ...  // handed on to the core as one batch
//   }
//
// (HasPacket and PopPacket take one packet at a time, for a caller that must be able to stop
// between packets, such as a paced playback.)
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
// The base holds what every framer cuts with: the buffer in which a frame or a raw run is put
// together, handing it out as a packet (Emit), and Flush. A framer adds its state machine (Feed)
// and says how it gives up a frame in progress (AbandonFrame).
//
// Feed, Flush, TakePackets, HasPacket and PopPacket each hold the processor's lock for their whole
// duration, so a second thread may drain the queue while the device thread feeds (a playback
// rewind does). The lock is the innermost of the library: nothing else is taken while it is held.

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/TVXLock.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPacketBatch.h"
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
  // The stream ended: the bytes of an unfinished frame leave as a raw packet, and the next Feed
  // starts afresh. VEVIRO_PACKETS_READY when one was queued, else 0.
  int Flush();
  // Queues count bytes (at most 2048) as a packet of kind and empties the buffer;
  // VEVIRO_PACKETS_READY, or 0 (nothing done) for no bytes.
  int QueuePacket(const void* bytes, std::size_t count, int kind);

  // Moves up to maxCount of the oldest queued packets to the end of batch, in order; answers how
  // many moved. When the whole queue goes into an empty batch the two swap buffers, so nothing is
  // copied.
  std::size_t TakePackets(CTVXVeviROPacketBatch& batch, std::size_t maxCount = SIZE_MAX);
  bool HasPacket();
  // Moves the oldest queued packet into packet (left alone when the queue is empty).
  CTVXVeviROPacket& PopPacket(CTVXVeviROPacket& packet);
  // Drops every queued packet.
  void DropPackets();

  // The handle stamped into the source of every packet queued from now on.
  void SetDeviceHandle(int handle);
  int GetDeviceHandle();

 protected:
  // With the lock held: gives up the frame in progress, whose bytes stay in (or join) the buffer
  // as the start of a raw run; the framer then waits for the start of the next frame.
  virtual void AbandonFrame() = 0;

  // With the lock held: queues count bytes (at most 2048) as a packet of kind; nothing for no bytes.
  void Enqueue(const std::uint8_t* bytes, std::size_t count, int kind);
  // With the lock held: hands the buffer out as a packet of kind (nothing when it is empty) and
  // empties it.
  void Emit(int kind);
  void Store(std::uint8_t b) { m_abBuffer[m_nLength++] = b; }
  // With the lock held: moves the bytes from p up to stop onto the raw run in the buffer, a full
  // run leaving as a raw packet first; p ends at stop.
  void AppendRawRun(const std::uint8_t*& p, const std::uint8_t* stop);
  // The answer of a Feed or Flush that cleared m_bQueued when it began.
  int QueuedAnswer() const { return m_bQueued ? VEVIRO_PACKETS_READY : 0; }

  CTVXCriticalSection m_lock;
  // The frame or raw run being put together (a framer that keeps its frames apart puts only raw
  // runs here), and how many bytes it holds.
  std::array<std::uint8_t, VEVIRO_PACKET_SIZE> m_abBuffer{};
  std::size_t m_nLength = 0;
  // A packet was queued since the current Feed or Flush began.
  bool m_bQueued = false;

 private:
  // Leaves the queue empty, keeping its capacity.
  void ResetQueue();

  // The queue holds each packet's valid bytes back to back rather than whole 2 KB packets, so a
  // short frame costs only its own bytes on the way in and out.
  CTVXVeviROPacketBatch m_queue;
  std::size_t m_nHead = 0;  // the oldest packet not yet taken
  int m_nDeviceHandle;
};
