#include "io/TVXVeviROByteStreamProc.h"

#include <algorithm>
#include <cstring>

#include "io/ByteScan.h"

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
// L counts the identifier, the two length bytes and the check byte besides the payload; a frame
// is L + 4 bytes and must fit the 2048-byte buffer.
constexpr std::size_t kMinLengthField = 4;
constexpr std::size_t kMaxLengthField = VEVIRO_PACKET_SIZE - 4;

}  // namespace

int CTVXVeviROByteStreamProc::Feed(const void* bytes, std::size_t count) {
  CTVXLock lock(&m_lock);
  m_bQueued = false;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
  const std::uint8_t* const end = p ? p + count : p;

  while (p < end) {
    if (m_nLength == 0) m_eState = State::Idle;
    if (m_eState != State::Idle && m_nLength == VEVIRO_PACKET_SIZE) AbandonFrame();

    switch (m_eState) {
      case State::Idle: {
        const std::uint8_t* stx = FindByte(p, end, kStx);
        AppendRawRun(p, stx);
        if (p == end) break;
        Emit(PACKET_KIND_RAW);
        Store(*p++);
        m_eState = State::Sync1;
        break;
      }

      case State::Sync1: {
        const std::uint8_t b = *p++;
        Store(b);
        m_eState = b == 0x99 ? State::Sync2 : State::Idle;
        break;
      }

      case State::Sync2: {
        const std::uint8_t b = *p++;
        Store(b);
        m_eState = b == 0x66 ? State::Identifier : State::Idle;
        break;
      }

      case State::Identifier:
        Store(*p++);
        m_eState = State::LengthLow;
        break;

      case State::LengthLow:
        m_nRemaining = *p;
        Store(*p++);
        m_eState = State::LengthHigh;
        break;

      case State::LengthHigh: {
        const std::size_t field = m_nRemaining + 256u * *p;
        Store(*p++);
        // A length that describes no frame, or one that cannot fit the buffer, is abandoned at
        // once so that framing resumes with the next STX.
        if (field < kMinLengthField || field > kMaxLengthField) {
          AbandonFrame();
        } else {
          m_nRemaining = field - 3;  // payload and check byte
          m_eState = State::Payload;
        }
        break;
      }

      case State::Payload: {
        const std::size_t n = std::min<std::size_t>(m_nRemaining, static_cast<std::size_t>(end - p));
        std::memcpy(m_abBuffer.data() + m_nLength, p, n);
        m_nLength += n;
        p += n;
        m_nRemaining -= n;
        if (m_nRemaining == 0) m_eState = State::Etx;
        break;
      }

      case State::Etx: {
        const std::uint8_t b = *p++;
        Store(b);
        Emit(b == kEtx ? PACKET_KIND_BYTE_FRAME : PACKET_KIND_RAW);
        m_eState = State::Idle;
        break;
      }
    }
  }

  // Raw runs end with the call; an unfinished frame carries over, so a frame split across reads
  // frames exactly as if it had arrived whole.
  if (m_eState == State::Idle) Emit(PACKET_KIND_RAW);
  return QueuedAnswer();
}
