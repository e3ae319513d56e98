#include "io/TVXVeviROStreamProc.h"

bool CTVXVeviROStreamProc::HasPacket() {
  CTVXLock lock(&m_lock);
  return m_nHead < m_lstQueue.size();
}

CTVXVeviROPacket& CTVXVeviROStreamProc::PopPacket(CTVXVeviROPacket& packet) {
  CTVXLock lock(&m_lock);
  if (m_nHead >= m_lstQueue.size()) return packet;
  packet = m_lstQueue[m_nHead++];
  if (m_nHead == m_lstQueue.size()) {
    // Drained: start again at the front and keep the capacity for the next reads.
    m_lstQueue.clear();
    m_nHead = 0;
  } else if (m_nHead >= 64 && m_nHead * 2 >= m_lstQueue.size()) {
    // A consumer that never drains completely must not make the queue grow without bound.
    m_lstQueue.erase(m_lstQueue.begin(), m_lstQueue.begin() + static_cast<std::ptrdiff_t>(m_nHead));
    m_nHead = 0;
  }
  return packet;
}

void CTVXVeviROStreamProc::DropPackets() {
  CTVXLock lock(&m_lock);
  m_lstQueue.clear();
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
  m_lstQueue.emplace_back(bytes, count, kind, m_nDeviceHandle);
  return true;
}
