#pragma once
// Stream processor of byte frames: STX 0x02, 0x99, 0x66, identifier, L (16-bit little-endian:
// payload length + 4), payload, check byte, ETX 0x03. Frames become PACKET_KIND_BYTE_FRAME
// packets, everything else raw packets; every byte leaves in exactly one packet, in arrival order,
// and a frame may arrive in any pieces. The check byte is verified by CTVXVeviROCodec, not here.

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/TVXVeviROStreamProc.h"

class CTVXVeviROByteStreamProc : public CTVXVeviROStreamProc {
 public:
  explicit CTVXVeviROByteStreamProc(int deviceHandle = 0) : CTVXVeviROStreamProc(deviceHandle) {}

  int Feed(const void* bytes, std::size_t count) override;
  // The stream ended: the bytes of an unfinished frame leave as a raw packet. 50 when one was
  // queued, else 0.
  int Flush();

 private:
  enum class State { Idle, Sync1, Sync2, Identifier, LengthLow, LengthHigh, Payload, Etx };

  void Store(std::uint8_t b) { m_abBuffer[m_nLength++] = b; }
  void Emit(int kind);

  State m_eState = State::Idle;
  std::array<std::uint8_t, VEVIRO_PACKET_SIZE> m_abBuffer{};
  std::size_t m_nLength = 0;
  std::size_t m_nRemaining = 0;  // the low length byte, then the bytes still expected before ETX
  bool m_bQueued = false;
};
