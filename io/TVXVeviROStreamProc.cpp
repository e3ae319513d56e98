#include "io/TVXVeviROStreamProc.h"

#include <algorithm>
#include <cstring>

bool CTVXVeviROStreamProc::HasPacket() {
  CTVXLock lock(&m_lock);
  return m_nHead < m_lstQueue.size();
}

CTVXVeviROPacket& CTVXVeviROStreamProc::PopPacket(CTVXVeviROPacket& packet) {
  CTVXLock lock(&m_lock);
  if (m_nHead >= m_lstQueue.size()) return packet;
  const QueuedPacket& queued = m_lstQueue[m_nHead++];
  packet.SetData(m_abQueueBytes.data() + queued.offset, queued.length, queued.kind);
  packet.SetSourceHandle(queued.source);
  if (m_nHead == m_lstQueue.size()) {
    // Drained: start again at the front.
    m_lstQueue.clear();
    m_abQueueBytes.clear();
    m_nHead = 0;
  } else if (m_nHead >= 64 && m_nHead * 2 >= m_lstQueue.size()) {
    // A consumer that never drains completely must not make the queue grow without bound.
    const std::size_t dropBytes = m_lstQueue[m_nHead].offset;
    m_abQueueBytes.erase(m_abQueueBytes.begin(), m_abQueueBytes.begin() + static_cast<std::ptrdiff_t>(dropBytes));
    m_lstQueue.erase(m_lstQueue.begin(), m_lstQueue.begin() + static_cast<std::ptrdiff_t>(m_nHead));
    for (auto& entry : m_lstQueue) entry.offset -= dropBytes;
    m_nHead = 0;
  }
  return packet;
}

void CTVXVeviROStreamProc::DropPackets() {
  CTVXLock lock(&m_lock);
  m_lstQueue.clear();
  m_abQueueBytes.clear();
  m_nHead = 0;
}

void CTVXVeviROStreamProc::SetDeviceHandle(int handle) {
  CTVXLock lock(&m_lock);
  m_nDeviceHandle = handle;
}

int CTVXVeviROStreamProc::GetDeviceHandle() {
  CTVXLock lock(&m_lock);
  return m_nDeviceHandle;
}

bool CTVXVeviROStreamProc::Enqueue(const std::uint8_t* bytes, std::size_t count, int kind) {
  if (count == 0) return false;
  count = std::min(count, VEVIRO_PACKET_SIZE);
  m_lstQueue.push_back({m_abQueueBytes.size(), count, kind, m_nDeviceHandle});
  m_abQueueBytes.insert(m_abQueueBytes.end(), bytes, bytes + count);
  return true;
}

bool CTVXVeviROStreamProc::AppendRawRun(const std::uint8_t*& p, const std::uint8_t* stop, std::uint8_t* buffer,
                                        std::size_t& length) {
  bool queued = false;
  while (p < stop) {
    if (length == VEVIRO_PACKET_SIZE) {
      queued = Enqueue(buffer, length, PACKET_KIND_RAW) || queued;
      length = 0;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(stop - p), VEVIRO_PACKET_SIZE - length);
    std::memcpy(buffer + length, p, n);
    length += n;
    p += n;
  }
  return queued;
}
