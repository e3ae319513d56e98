#pragma once
// CTVXVeviROPacket: one framed unit of received data, or one outgoing command, as it travels
// between the library's threads and out to windows. A fixed-size value with its data inline.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "io/TVXLock.h"
#include "io/TVXVeviROPacketStore.h"

// Packet kinds (the value of a packet's kind). 2 is not used.
inline constexpr int PACKET_KIND_RAW = -1;        // bytes outside any frame; the default
inline constexpr int PACKET_KIND_BYTE_FRAME = 0;  // STX 0x99 0x66 byte frame
inline constexpr int PACKET_KIND_ENCODED = 1;     // a command encoded into a byte frame
inline constexpr int PACKET_KIND_KIVO = 3;        // bracketed receiver message or command text
inline constexpr int PACKET_KIND_NMEA = 4;        // NMEA 0183 sentence
inline constexpr int PACKET_KIND_KF7316 = 5;      // KF7316 frame without its CRC

inline constexpr std::size_t VEVIRO_PACKET_SIZE = 2048;

// The identifiers of the byte-frame messages the library knows: the names under which
// PACKET_KIND_BYTE_FRAME packets can be subscribed.
extern const std::array<const char*, 61> g_astrByteFrameIds;

class CTVXVeviROPacket {
 public:
  // Length 0, kind raw, count 1, source 0, data all zero.
  CTVXVeviROPacket();
  // A filled packet: the first min(count, 2048) bytes, the kind and the source handle.
  CTVXVeviROPacket(const void* bytes, std::size_t count, int kind, int source);
  // Copies length, source, kind and the valid bytes; the rest of the data is zero. The copy has
  // its own lock and a count of 1.
  CTVXVeviROPacket(const CTVXVeviROPacket& other);
  // The same on an existing packet; its lock and count stay its own.
  CTVXVeviROPacket& operator=(const CTVXVeviROPacket& other);
  virtual ~CTVXVeviROPacket() = default;

  // A packet made with new takes its memory from the packet store and gives it back there.
  static void* operator new(std::size_t size) { return CTVXVeviROPacketStore::Take(size); }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
      return CTVXVeviROPacketStore::Take(size);
    } catch (...) {
      return nullptr;
    }
  }
  static void operator delete(void* block, std::size_t size) noexcept { CTVXVeviROPacketStore::Give(block, size); }

  // The subscription key, read from the packet's own bytes within its length:
  //   raw "00"; byte frame "%02X" of byte 3; encoded "";
  //   bracketed "[" through the first "]" (else ""); NMEA "$" up to the first comma (else "");
  //   KF7316 "%d" of the big-endian identifier in bytes 2 and 3 after 0x66 0x99 (else "").
  std::string GetMessageName() const;

  std::uint16_t GetLength() const { return m_nLength; }
  // Cut to 2048. Bytes dropped from the end are cleared, so everything past the length is zero.
  void SetLength(std::uint16_t length);
  int GetKind() const { return m_nKind; }
  void SetKind(int kind) { m_nKind = kind; }
  int GetSourceHandle() const { return m_nSource; }
  void SetSourceHandle(int source) { m_nSource = source; }
  int GetRefCount() const { return m_nCount; }

  // The 2048 data bytes and one more that is always zero, so the data read as text always ends
  // (text readers still stop at the length when the data may hold zero bytes).
  const std::uint8_t* GetDataPtr() const { return m_abData.data(); }
  const char* GetText() const { return reinterpret_cast<const char*>(m_abData.data()); }

  // Under the packet's lock: the first min(count, 2048) bytes, the kind and the length.
  void SetData(const void* bytes, std::size_t count, int kind);
  // Copies the valid bytes (at most bufferSize of them) into buffer; stores the number copied in
  // *length and the kind in *kind when they are given. Returns the number copied.
  std::uint16_t GetData(void* buffer, std::size_t bufferSize, std::uint16_t* length, int* kind = nullptr) const;

  // Under the packet's lock: decrements the count; at zero or below the packet deletes itself
  // (it must then have been made with new). Returns the new count.
  int Release();

  // Under the packet's lock: a byte frame 0x02 0x99 0x66, identifier, payload count + 4 (16-bit
  // little-endian), payload (at most 2040 bytes), XOR of identifier, length bytes and payload,
  // 0x03. Length becomes payload count + 8.
  void BuildByteFrame(std::uint8_t identifier, const void* payload, std::size_t count, int kind);

 private:
  void StoreBytes(const void* bytes, std::size_t count);

  std::array<std::uint8_t, VEVIRO_PACKET_SIZE + 1> m_abData;
  std::uint16_t m_nLength = 0;
  int m_nKind = PACKET_KIND_RAW;
  mutable CTVXCriticalSection m_lock;
  int m_nSource = 0;
  std::int16_t m_nCount = 1;
};
