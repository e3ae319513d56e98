#pragma once
// Stream processor of byte frames: STX 0x02, 0x99, 0x66, identifier, L (16-bit little-endian:
// payload length + 4), payload, check byte, ETX 0x03. Frames become PACKET_KIND_BYTE_FRAME
// packets, everything else raw packets; every byte leaves in exactly one packet, in arrival order,
// and a frame may arrive in any pieces. The check byte is verified by CTVXVeviROCodec, not here.

#include <cstddef>
#include <cstdint>

#include "io/TVXVeviROStreamProc.h"

class CTVXVeviROByteStreamProc final : public CTVXVeviROStreamProc {
 public:
  explicit CTVXVeviROByteStreamProc(int deviceHandle = 0) : CTVXVeviROStreamProc(deviceHandle) {}

  int Feed(const void* bytes, std::size_t count) override;

 private:
  enum class State { Idle, Sync1, Sync2, Identifier, LengthLow, LengthHigh, Payload, Etx };

  void AbandonFrame() override { m_eState = State::Idle; }

  State m_eState = State::Idle;
  std::size_t m_nRemaining = 0;  // the low length byte, then the bytes still expected before ETX
};
