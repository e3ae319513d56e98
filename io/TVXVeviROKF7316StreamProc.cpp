/*
 * Splits a byte stream into CRC-checked frames and raw runs with a state machine whose state
 * outlives each call. Feed works under the lock: it moves idle stretches and payload in bulk and
 * hands the bytes that can change the state to ProcessByte. A frame grows in m_abFrame, apart from
 * the raw run, so that DropFrame can still give its bytes back to that run when it fails.
 */
#include "io/TVXVeviROKF7316StreamProc.h"

#include <algorithm>
#include <cstring>

#include "io/ByteScan.h"
#include "messages/ByteCodec.h"

namespace {

constexpr std::uint8_t kSync1 = 0x66;
constexpr std::uint8_t kSync2 = 0x99;

}  // namespace

void CTVXVeviROKF7316StreamProc::Reset() {
  CTVXLock lock(&m_lock);
  m_nFrameComplete = 0;
  m_nIdentifier = 0;
  m_nRemaining = 0;
  m_nCrc = 0;
  m_nFrameLength = 0;
  m_abFrame.fill(0);
  m_eState = State::Idle;
}

void CTVXVeviROKF7316StreamProc::DropFrame(bool withCrcHigh) {
  AppendRaw(m_abFrame.data(), m_nFrameLength);
  // In CrcLow the CRC's high byte is held only in m_nCrc, not in m_abFrame, so it is added after
  // the frame bytes to keep arrival order.
  if (withCrcHigh) {
    const std::uint8_t crcHigh = static_cast<std::uint8_t>(m_nCrc);
    AppendRaw(&crcHigh, 1);
  }
  m_nFrameLength = 0;
  m_eState = State::Idle;
}

void CTVXVeviROKF7316StreamProc::AbandonFrame() {
  if (m_eState != State::Idle) DropFrame(m_eState == State::CrcLow);
}

int CTVXVeviROKF7316StreamProc::ProcessByte(std::uint8_t b) {
  m_nFrameComplete = 0;
  switch (m_eState) {
    case State::Idle:
      if (b == kSync1) {
        m_abFrame.fill(0);
        m_abFrame[0] = b;
        m_nFrameLength = 1;
        m_eState = State::Sync;
      } else {
        AppendRaw(&b, 1);
      }
      break;
    case State::Sync:
      if (b == kSync2) {
        m_abFrame[m_nFrameLength++] = b;
        m_eState = State::IdentifierHigh;
      } else {
        DropFrame(false);
        AppendRaw(&b, 1);
      }
      break;
    case State::IdentifierHigh:
      m_abFrame[m_nFrameLength++] = b;
      m_nIdentifier = b;
      m_eState = State::IdentifierLow;
      break;
    case State::IdentifierLow:
      m_abFrame[m_nFrameLength++] = b;
      m_nIdentifier = 256 * m_nIdentifier + b;
      m_eState = State::LengthHigh;
      break;
    case State::LengthHigh:
      m_abFrame[m_nFrameLength++] = b;
      m_nRemaining = b;
      m_eState = State::LengthLow;
      break;
    case State::LengthLow:
      m_abFrame[m_nFrameLength++] = b;
      // High byte first: 0x01 then 0x02 gives 256 * 1 + 2 = 258 payload bytes.
      m_nRemaining = 256 * m_nRemaining + b;
      // A length of 0 or beyond the buffer carries no payload: the CRC follows at once.
      m_eState = (m_nRemaining > 0 && m_nRemaining <= MAX_PAYLOAD) ? State::Payload : State::CrcHigh;
      break;
    case State::Payload:
      m_abFrame[m_nFrameLength++] = b;
      if (--m_nRemaining == 0) m_eState = State::CrcHigh;
      break;
    case State::CrcHigh:
      m_nCrc = b;
      m_eState = State::CrcLow;
      break;
    case State::CrcLow:
      // The CRC's high byte stays as it came until the frame is judged, for DropFrame.
      if (256 * m_nCrc + b == ComputeCrc16(m_abFrame.data(), m_nFrameLength)) {
        m_eState = State::Idle;
        // m_nFrameLength keeps its value here because Feed still needs it to enqueue the frame,
        // and clears it afterwards.
        m_nFrameComplete = 1;
      } else {
        DropFrame(true);
        AppendRaw(&b, 1);
      }
      break;
  }
  return m_nFrameComplete;
}

int CTVXVeviROKF7316StreamProc::Feed(const void* bytes, std::size_t count) {
  CTVXLock lock(&m_lock);
  m_bQueued = false;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
  // A null pointer makes an empty range whatever count says.
  const std::uint8_t* const end = p ? p + count : p;

  while (p < end) {
    if (m_eState == State::Idle) {
      // Bytes before the next sync byte belong to no frame.
      const std::uint8_t* sync = FindByte(p, end, kSync1);
      AppendRaw(p, static_cast<std::size_t>(sync - p));
      p = sync;
      if (p == end) break;
    } else if (m_eState == State::Payload) {
      // Stops one byte short of the payload's end, so that ProcessByte takes the last byte and
      // makes the move to CrcHigh. With 10 bytes remaining, 4 available are all copied and leave
      // 6; 20 available copy 9 and leave 1. Payload is entered only with at least 1 remaining, so
      // the subtraction cannot wrap.
      const std::size_t n = std::min<std::size_t>(m_nRemaining - 1, static_cast<std::size_t>(end - p));
      std::memcpy(m_abFrame.data() + m_nFrameLength, p, n);
      m_nFrameLength += n;
      m_nRemaining -= static_cast<unsigned>(n);
      p += n;
      if (p == end) break;
    }
    if (ProcessByte(*p++)) {
      // Raw bytes collected so far came before this frame, so they must leave first.
      Emit(PACKET_KIND_RAW);
      Enqueue(m_abFrame.data(), m_nFrameLength, PACKET_KIND_KF7316);
      m_nFrameLength = 0;
    }
  }

  // The raw run ends with the call; a frame in progress carries over.
  Emit(PACKET_KIND_RAW);
  return QueuedAnswer();
}
