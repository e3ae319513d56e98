#pragma once
// Stream processor of the receiver's own protocol: cuts received bytes into bracketed binary
// messages ("[NAME]B", length, body, optional "*" and CRC-16 digits, CR LF), bracketed ASCII
// lines, NMEA sentences ("$GP", "$GN", "$GL", "$P" with a good checksum) and raw runs. Every byte
// leaves in exactly one packet, in arrival order; frames may arrive in any pieces.

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/TVXVeviROStreamProc.h"

class CTVXVeviROKivoStreamProc : public CTVXVeviROStreamProc {
 public:
  explicit CTVXVeviROKivoStreamProc(int deviceHandle = 0) : CTVXVeviROStreamProc(deviceHandle) {}

  int Feed(const void* bytes, std::size_t count) override;
  // The stream ended: the bytes of an unfinished frame leave as a raw packet. 50 when one was
  // queued, else 0.
  int Flush();

  // Queues count bytes (at most 2048) as a packet of kind and empties the frame buffer; 50, or 0
  // (nothing done) for no bytes.
  int QueuePacket(const void* bytes, std::size_t count, int kind);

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

  void Store(std::uint8_t b) { m_abBuffer[m_nLength++] = b; }
  // The frame failed: its bytes stay in the buffer as the start of a raw run.
  void Abandon() { m_eState = State::Idle; }
  void Emit(int kind);
  void StepIdle(const std::uint8_t*& p, const std::uint8_t* end);

  State m_eState = State::Idle;
  int m_nFrameKind = PACKET_KIND_RAW;
  std::array<std::uint8_t, VEVIRO_PACKET_SIZE> m_abBuffer{};
  std::size_t m_nLength = 0;
  bool m_bBinary = false;
  std::size_t m_nHeaderLength = 0;
  std::size_t m_nBodyLength = 0;  // L: the length field, counting itself and the body
  unsigned m_nCrc = 0;
  std::size_t m_nFrameEnd = 0;
  unsigned m_nNmeaChecksum = 0;
  bool m_bQueued = false;
};
