/*
 * Queues framed packets and hands them out, and assembles raw runs in a fixed buffer for the
 * framers built on it. Packets enter through Enqueue and leave by TakePackets or PopPacket, which
 * advance a head index instead of erasing from the front. Helpers without a lock of their own rely
 * on the caller holding m_lock.
 */
#include "io/TVXVeviROStreamProc.h"

#include <algorithm>
#include <cstring>

void CTVXVeviROStreamProc::ResetQueue() {
  m_queue.Clear();
  m_nHead = 0;
}

std::size_t CTVXVeviROStreamProc::TakePackets(CTVXVeviROPacketBatch& batch, std::size_t maxCount) {
  CTVXLock lock(&m_lock);
  const std::size_t count = std::min(maxCount, m_queue.Size() - m_nHead);
  if (count == 0) return 0;
  // Swapping is right only with the head at 0; otherwise packets already taken would be handed out
  // again.
  if (m_nHead == 0 && count == m_queue.Size() && batch.Empty()) {
    // The whole queue: hand over its buffers and keep the batch's empty ones.
    batch.Swap(m_queue);
    return count;
  }
  batch.Append(m_queue, m_nHead, count);
  m_nHead += count;
  if (m_nHead == m_queue.Size()) ResetQueue();
  return count;
}

bool CTVXVeviROStreamProc::HasPacket() {
  CTVXLock lock(&m_lock);
  return m_nHead < m_queue.Size();
}

CTVXVeviROPacket& CTVXVeviROStreamProc::PopPacket(CTVXVeviROPacket& packet) {
  CTVXLock lock(&m_lock);
  if (m_nHead >= m_queue.Size()) return packet;
  // With 100 packets queued, the 64th pop first meets both conditions below (64 * 2 >= 100): 64
  // are dropped and 36 stay.
  m_queue.CopyTo(m_nHead++, packet);
  if (m_nHead == m_queue.Size()) {
    // Drained: start again at the front.
    ResetQueue();
  } else if (m_nHead >= 64 && m_nHead * 2 >= m_queue.Size()) {
    // A consumer that never drains completely must not make the queue grow without bound.
    m_queue.DropFront(m_nHead);
    m_nHead = 0;
  }
  return packet;
}

void CTVXVeviROStreamProc::DropPackets() {
  CTVXLock lock(&m_lock);
  ResetQueue();
}

void CTVXVeviROStreamProc::SetDeviceHandle(int handle) {
  CTVXLock lock(&m_lock);
  m_nDeviceHandle = handle;
}

int CTVXVeviROStreamProc::GetDeviceHandle() {
  CTVXLock lock(&m_lock);
  return m_nDeviceHandle;
}

int CTVXVeviROStreamProc::Flush() {
  CTVXLock lock(&m_lock);
  // Cleared before AbandonFrame, so a packet queued while the frame is given up also counts in the
  // answer.
  m_bQueued = false;
  AbandonFrame();
  Emit(PACKET_KIND_RAW);
  return QueuedAnswer();
}

int CTVXVeviROStreamProc::QueuePacket(const void* bytes, std::size_t count, int kind) {
  CTVXLock lock(&m_lock);
  if (!bytes || count == 0) return 0;
  Enqueue(static_cast<const std::uint8_t*>(bytes), count, kind);
  m_nLength = 0;
  return VEVIRO_PACKETS_READY;
}

void CTVXVeviROStreamProc::Enqueue(const std::uint8_t* bytes, std::size_t count, int kind) {
  if (count == 0) return;
  m_queue.Add(bytes, count, kind, m_nDeviceHandle);
  m_bQueued = true;
}

void CTVXVeviROStreamProc::Emit(int kind) {
  Enqueue(m_abBuffer.data(), m_nLength, kind);
  m_nLength = 0;
}

void CTVXVeviROStreamProc::AppendRawRun(const std::uint8_t*& p, const std::uint8_t* stop) {
  while (p < stop) {
    // With 2000 bytes held and 100 arriving, 48 fill the buffer, the 2048 leave, and 52 start the
    // next run. A run that ends exactly full stays until more bytes or a Flush.
    if (m_nLength == m_abBuffer.size()) Emit(PACKET_KIND_RAW);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(stop - p), m_abBuffer.size() - m_nLength);
    std::memcpy(m_abBuffer.data() + m_nLength, p, n);
    m_nLength += n;
    p += n;
  }
}
