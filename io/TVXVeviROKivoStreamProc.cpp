#include "io/TVXVeviROKivoStreamProc.h"

#include <algorithm>
#include <cstring>

#include "io/ByteScan.h"
#include "messages/ByteCodec.h"

namespace {

// A bracketed name holds at most 33 characters: "[", name and "]" are at most 35 bytes.
constexpr std::size_t kMaxNameBytes = 34;
// The longest binary frame: header + L, then "*", four CRC digits, CR and LF fill the buffer.
constexpr std::size_t kMaxFrameEnd = 2041;
constexpr std::size_t kMinBodyLength = 8;
// An ASCII line (or the tail after a CRC or an NMEA checksum) ends with CR LF within the buffer.
constexpr std::size_t kMaxTextLength = 2045;

bool IsTextByte(std::uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b == '\t'; }

}  // namespace

int CTVXVeviROKivoStreamProc::HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int CTVXVeviROKivoStreamProc::MakeCommandPacket(const char* text, std::uint16_t length, CTVXVeviROPacket& packet) {
  if (length == 0 || !text) return 0;
  packet.SetData(text, length, PACKET_KIND_KIVO);
  return VEVIRO_PACKETS_READY;
}

int CTVXVeviROKivoStreamProc::QueuePacket(const void* bytes, std::size_t count, int kind) {
  CTVXLock lock(&m_lock);
  if (!bytes || count == 0) return 0;
  Enqueue(static_cast<const std::uint8_t*>(bytes), count, kind);
  m_nLength = 0;
  m_bQueued = true;
  return VEVIRO_PACKETS_READY;
}

int CTVXVeviROKivoStreamProc::Flush() {
  CTVXLock lock(&m_lock);
  m_bQueued = false;
  if (m_nLength) Emit(PACKET_KIND_RAW);
  m_eState = State::Idle;
  return m_bQueued ? VEVIRO_PACKETS_READY : 0;
}

void CTVXVeviROKivoStreamProc::Emit(int kind) {
  if (Enqueue(m_abBuffer.data(), m_nLength, kind)) m_bQueued = true;
  m_nLength = 0;
}

// Idle: bytes up to the next "[" or "$" join the raw run, which leaves in packets of 2048; a "["
// or "$" ends the run and starts a frame.
void CTVXVeviROKivoStreamProc::StepIdle(const std::uint8_t*& p, const std::uint8_t* end) {
  const std::uint8_t* start = FindEitherByte(p, end, '[', '$');
  if (AppendRawRun(p, start, m_abBuffer.data(), m_nLength)) m_bQueued = true;
  if (p == end) return;
  if (m_nLength) Emit(PACKET_KIND_RAW);
  m_nFrameKind = PACKET_KIND_RAW;
  if (*p == '[') {
    m_bBinary = false;
    m_nHeaderLength = m_nBodyLength = m_nFrameEnd = 0;
    m_nCrc = 0;
    m_eState = State::Name;
  } else {
    m_nNmeaChecksum = 0;
    m_eState = State::NmeaTalker;
  }
  Store(*p++);
}

int CTVXVeviROKivoStreamProc::Feed(const void* bytes, std::size_t count) {
  CTVXLock lock(&m_lock);
  m_bQueued = false;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
  const std::uint8_t* const end = p ? p + count : p;

  while (p < end) {
    if (m_nLength == 0) m_eState = State::Idle;
    // No state stores a byte past the buffer: a frame that would grow beyond it is abandoned.
    if (m_eState != State::Idle && m_nLength == VEVIRO_PACKET_SIZE) Abandon();

    switch (m_eState) {
      case State::Idle:
        StepIdle(p, end);
        break;

      case State::Name: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == ']') {
          m_nHeaderLength = m_nLength;
          m_nFrameKind = PACKET_KIND_KIVO;
          const std::uint8_t last = m_abBuffer[m_nLength - 2];
          m_bBinary = last == 'B' || last == 'b';
          m_eState = m_bBinary ? State::LengthLow : State::Text;
        } else if (b == '[' || m_nLength > kMaxNameBytes) {
          Abandon();
        }
        break;
      }

      case State::LengthLow:
        m_nBodyLength = *p;
        Store(*p++);
        m_eState = State::LengthHigh;
        break;

      case State::LengthHigh:
        m_nBodyLength += 256u * *p;
        Store(*p++);
        m_nFrameEnd = m_nHeaderLength + m_nBodyLength;
        if (m_nFrameEnd > kMaxFrameEnd || m_nBodyLength < kMinBodyLength)
          Abandon();
        else
          m_eState = State::Body;
        break;

      case State::Body: {
        const std::size_t n = std::min<std::size_t>(m_nFrameEnd - m_nLength, static_cast<std::size_t>(end - p));
        std::memcpy(m_abBuffer.data() + m_nLength, p, n);
        m_nLength += n;
        p += n;
        if (m_nLength == m_nFrameEnd) m_eState = State::AfterBody;
        break;
      }

      case State::AfterBody: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '*') {
          m_nCrc = 0;
          m_eState = State::Crc1;
        } else if (b == '\r') {
          m_eState = State::Cr;  // no CRC: accepted without a check
        } else {
          Abandon();
        }
        break;
      }

      case State::Crc1:
      case State::Crc2:
      case State::Crc3:
      case State::Crc4: {
        const std::uint8_t b = *p++;
        Store(b);
        const int digit = HexDigitValue(b);
        if (digit < 0) {
          Abandon();
          break;
        }
        m_nCrc = 16 * m_nCrc + static_cast<unsigned>(digit);
        if (m_eState == State::Crc1) {
          m_eState = State::Crc2;
        } else if (m_eState == State::Crc2) {
          m_eState = State::Crc3;
        } else if (m_eState == State::Crc3) {
          m_eState = State::Crc4;
        } else if (m_nCrc == ComputeCrc16(m_abBuffer.data() + m_nHeaderLength, m_nBodyLength)) {
          m_eState = State::Text;
        } else {
          Abandon();
        }
        break;
      }

      case State::Text: {
        while (p < end && IsTextByte(*p)) {
          Store(*p++);
          if (m_nLength > kMaxTextLength) {
            Abandon();
            break;
          }
        }
        if (m_eState != State::Text || p == end) break;
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '\r')
          m_eState = State::Cr;
        else
          Abandon();
        break;
      }

      case State::Cr: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '\n') {
          Emit(m_nFrameKind);
          m_eState = State::Idle;
        } else {
          Abandon();
        }
        break;
      }

      case State::NmeaTalker: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == 'G' || b == 'g') {
          m_nNmeaChecksum ^= b;
          m_eState = State::NmeaTalker2;
        } else if (b == 'P' || b == 'p') {
          m_nNmeaChecksum ^= b;
          m_eState = State::NmeaBody;
        } else {
          Abandon();
        }
        break;
      }

      case State::NmeaTalker2: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == 'P' || b == 'p' || b == 'N' || b == 'n' || b == 'L' || b == 'l') {
          m_nNmeaChecksum ^= b;
          m_eState = State::NmeaBody;
        } else {
          Abandon();
        }
        break;
      }

      case State::NmeaBody: {
        while (p < end && *p != '*' && *p != '[' && *p != '$') {
          const std::uint8_t b = *p++;
          Store(b);
          if (m_nLength == VEVIRO_PACKET_SIZE) {
            Abandon();
            break;
          }
          m_nNmeaChecksum ^= b;
        }
        if (m_eState != State::NmeaBody || p == end) break;
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '*')
          m_eState = State::NmeaCheck1;
        else
          Abandon();  // "[" or "$": the sentence is broken, and the byte starts no new frame
        break;
      }

      case State::NmeaCheck1:
        Store(*p++);
        m_eState = State::NmeaCheck2;
        break;

      case State::NmeaCheck2: {
        Store(*p++);
        const int high = HexDigitValue(m_abBuffer[m_nLength - 2]);
        const int low = HexDigitValue(m_abBuffer[m_nLength - 1]);
        if (high >= 0 && low >= 0 && static_cast<unsigned>(high * 16 + low) == m_nNmeaChecksum) {
          m_nFrameKind = PACKET_KIND_NMEA;
          m_eState = State::Text;
        } else {
          Abandon();
        }
        break;
      }
    }
  }

  // Raw runs end with the call; frames carry over.
  if (m_eState == State::Idle && m_nLength) Emit(PACKET_KIND_RAW);
  return m_bQueued ? VEVIRO_PACKETS_READY : 0;
}
