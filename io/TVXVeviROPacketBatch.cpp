/*
 * Stores packets as bytes lying back to back, plus one entry each that says where its bytes start.
 * The methods change both vectors together and keep the offsets contiguous from 0, because Append
 * and DropFront work out byte ranges from the entries alone.
 */
#include "io/TVXVeviROPacketBatch.h"

#include <algorithm>

void CTVXVeviROPacketBatch::Add(const std::uint8_t* bytes, std::size_t count, int kind, int source) {
  if (bytes == nullptr || count == 0) return;
  count = std::min(count, VEVIRO_PACKET_SIZE);
  // The entry goes in before the bytes, while the buffer's size is still this packet's offset.
  m_lstEntries.push_back({m_abBytes.size(), static_cast<std::uint16_t>(count), kind, source});
  m_abBytes.insert(m_abBytes.end(), bytes, bytes + count);
}

// The range must lie within other, and other must be a different batch, since a vector cannot
// insert a range of its own elements.
void CTVXVeviROPacketBatch::Append(const CTVXVeviROPacketBatch& other, std::size_t first, std::size_t count) {
  if (count == 0) return;
  const std::size_t from = other.m_lstEntries[first].offset;
  const Entry& last = other.m_lstEntries[first + count - 1];
  const std::size_t to = last.offset + last.length;
  const std::size_t shift = m_abBytes.size();
  m_abBytes.insert(m_abBytes.end(), other.m_abBytes.begin() + static_cast<std::ptrdiff_t>(from),
                   other.m_abBytes.begin() + static_cast<std::ptrdiff_t>(to));
  for (std::size_t i = first; i < first + count; ++i) {
    Entry entry = other.m_lstEntries[i];
    // With from 10 and shift 100, offset 25 becomes 115.
    entry.offset = entry.offset - from + shift;
    m_lstEntries.push_back(entry);
  }
}

void CTVXVeviROPacketBatch::DropFront(std::size_t count) {
  if (count >= m_lstEntries.size()) {
    Clear();
    return;
  }
  if (count == 0) return;
  // The first kept packet's offset equals the bytes dropped: with lengths 5, 7 and 4, dropping two
  // removes 12 bytes.
  const std::size_t dropBytes = m_lstEntries[count].offset;
  m_abBytes.erase(m_abBytes.begin(), m_abBytes.begin() + static_cast<std::ptrdiff_t>(dropBytes));
  m_lstEntries.erase(m_lstEntries.begin(), m_lstEntries.begin() + static_cast<std::ptrdiff_t>(count));
  for (Entry& entry : m_lstEntries) entry.offset -= dropBytes;
}

void CTVXVeviROPacketBatch::Clear() {
  m_abBytes.clear();
  m_lstEntries.clear();
}

void CTVXVeviROPacketBatch::Swap(CTVXVeviROPacketBatch& other) noexcept {
  m_abBytes.swap(other.m_abBytes);
  m_lstEntries.swap(other.m_lstEntries);
}

void CTVXVeviROPacketBatch::SetSource(int source) {
  for (Entry& entry : m_lstEntries) entry.source = source;
}

void CTVXVeviROPacketBatch::CopyTo(std::size_t index, CTVXVeviROPacket& packet) const {
  const Entry& entry = m_lstEntries[index];
  packet.SetData(m_abBytes.data() + entry.offset, entry.length, entry.kind);
  packet.SetSourceHandle(entry.source);
}
