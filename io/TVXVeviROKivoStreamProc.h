#pragma once
// Stream processor of the receiver's own protocol: cuts received bytes into bracketed binary
// messages ("[NAME]B", length, body, optional "*" and CRC-16 digits, CR LF), bracketed ASCII
// lines, NMEA sentences ("$GP", "$GN", "$GL", "$P" with a good checksum) and raw runs. Every byte
// leaves in exactly one packet, in arrival order; frames may arrive in any pieces.

#include <cstddef>
#include <cstdint>

#include "io/TVXVeviROStreamProc.h"

class CTVXVeviROKivoStreamProc final : public CTVXVeviROStreamProc {
 public:
  explicit CTVXVeviROKivoStreamProc(int deviceHandle = 0) : CTVXVeviROStreamProc(deviceHandle) {}

  int Feed(const void* bytes, std::size_t count) override;

  // Wraps an outgoing command: kind PACKET_KIND_KIVO, the first min(length, 2048) bytes; 50, or 0
  // with the packet untouched for length 0.
  static int MakeCommandPacket(const char* text, std::uint16_t length, CTVXVeviROPacket& packet);

  // 0..15 for a hexadecimal digit of either case, -1 for anything else.
  static int HexDigitValue(int c);

 private:
  enum class State {
    Idle, Name, LengthLow, LengthHigh, Body, AfterBody, Crc1, Crc2, Crc3, Crc4, Text, Cr,
    NmeaTalker, NmeaTalker2, NmeaBody, NmeaCheck1, NmeaCheck2
  };

  // The frame failed: its bytes stay in the buffer as the start of a raw run.
  void AbandonFrame() override { m_eState = State::Idle; }
  void StepIdle(const std::uint8_t*& p, const std::uint8_t* end);
  // Bytes of a raw run, after those the buffer holds (if any).
  void LeaveRaw(const std::uint8_t* from, const std::uint8_t* to);

  State m_eState = State::Idle;
  int m_nFrameKind = PACKET_KIND_RAW;
  bool m_bBinary = false;
  std::size_t m_nHeaderLength = 0;
  std::size_t m_nBodyLength = 0;  // L: the length field, counting itself and the body
  unsigned m_nCrc = 0;
  std::size_t m_nFrameEnd = 0;
  unsigned m_nNmeaChecksum = 0;
};
