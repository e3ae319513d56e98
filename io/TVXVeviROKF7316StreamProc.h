#pragma once
// Stream processor of KF7316 frames: 0x66, 0x99, identifier and N (both 16-bit big-endian),
// payload (N bytes when 0 < N < 1040, else none), CRC-16 of every preceding byte (big-endian).
// A good frame becomes a PACKET_KIND_KF7316 packet without its two CRC bytes; every other byte,
// the bytes of a frame that failed included, leaves in raw packets, in arrival order. A frame may
// arrive in any pieces.

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/TVXVeviROStreamProc.h"

class CTVXVeviROKF7316StreamProc final : public CTVXVeviROStreamProc {
 public:
  static constexpr std::size_t FRAME_BUFFER_SIZE = 1048;
  static constexpr unsigned MAX_PAYLOAD = 1039;

  explicit CTVXVeviROKF7316StreamProc(int deviceHandle = 0) : CTVXVeviROStreamProc(deviceHandle) { Reset(); }

  // Frames are put together in a buffer of their own; the shared buffer holds only the raw run
  // of the call.
  int Feed(const void* bytes, std::size_t count) override;

  // One step of the state machine; 1 when the byte completed a good frame, else 0. Bytes that
  // belong to no frame go to the raw run.
  int ProcessByte(std::uint8_t b);
  // Clears the frame fields and buffer; the state becomes Idle.
  void Reset();

 private:
  enum class State { Idle, Sync, IdentifierHigh, IdentifierLow, LengthHigh, LengthLow, Payload, CrcHigh, CrcLow };

  void AppendRaw(const std::uint8_t* bytes, std::size_t count) { AppendRawRun(bytes, bytes + count); }
  // A failed frame's bytes (and the CRC byte already read) join the raw run, so nothing is lost.
  void DropFrame(bool withCrcHigh);
  void AbandonFrame() override;

  int m_nFrameComplete = 0;
  int m_nIdentifier = 0;
  unsigned m_nRemaining = 0;
  unsigned m_nCrc = 0;  // the CRC's high byte once it has arrived
  std::size_t m_nFrameLength = 0;
  std::array<std::uint8_t, FRAME_BUFFER_SIZE> m_abFrame{};
  State m_eState = State::Idle;
};
