#pragma once
// A run of packets handed on at once: from a framer to its device, from a device to the core's
// receive queue, from the queue to the dispatch thread. Each packet's valid bytes lie back to back
// in one buffer, so a short frame costs only its own bytes, and a whole run moves between two
// holders by swapping buffers instead of copying packets. Both buffers keep their capacity when
// the batch is cleared, so a holder that reuses its batch makes no allocation once warm.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/TVXVeviROPacket.h"

class CTVXVeviROPacketBatch {
 public:
  struct Entry {
    std::size_t offset;  // of the packet's first byte in the buffer
    std::uint16_t length;
    int kind;
    int source;
  };

  std::size_t Size() const { return m_lstEntries.size(); }
  // The packets' bytes together.
  std::size_t ByteSize() const { return m_abBytes.size(); }
  // What the packets take in memory: their bytes and each one's entry.
  std::size_t QueuedSize() const { return m_abBytes.size() + m_lstEntries.size() * sizeof(Entry); }
  // What the batch's buffers hold, empty or not: the room they keep for the next packets.
  std::size_t HeldSize() const { return m_abBytes.capacity() + m_lstEntries.capacity() * sizeof(Entry); }
  bool Empty() const { return m_lstEntries.empty(); }
  const Entry& operator[](std::size_t index) const { return m_lstEntries[index]; }
  const std::uint8_t* Bytes(std::size_t index) const { return m_abBytes.data() + m_lstEntries[index].offset; }

  // Appends a packet of the first min(count, 2048) bytes; a packet of no bytes is not added.
  void Add(const std::uint8_t* bytes, std::size_t count, int kind, int source);
  // Appends count packets of another batch, starting at its packet first.
  void Append(const CTVXVeviROPacketBatch& other, std::size_t first, std::size_t count);
  // Drops the first count packets, keeping the rest in order.
  void DropFront(std::size_t count);
  void Clear();
  void Swap(CTVXVeviROPacketBatch& other) noexcept;

  void SetSource(int source);
  // Fills packet with packet index of the batch: bytes, length, kind and source.
  void CopyTo(std::size_t index, CTVXVeviROPacket& packet) const;

 private:
  std::vector<std::uint8_t> m_abBytes;
  std::vector<Entry> m_lstEntries;
};
