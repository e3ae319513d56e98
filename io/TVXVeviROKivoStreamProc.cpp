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

// The end of a frame's text tail: printable bytes and TAB from at, then CR LF, the line never
// longer than the state machine allows. The frame's length, or 0 when the tail is broken or not
// all here.
std::size_t TextTailEnd(const std::uint8_t* p, std::size_t avail, std::size_t at) {
  while (at < avail && IsTextByte(p[at])) {
    if (at >= kMaxTextLength) return 0;
    ++at;
  }
  if (at + 1 >= avail || p[at] != '\r' || p[at + 1] != '\n') return 0;
  return at + 2;
}

// A bracketed frame from the "[" at p, judged within [p, p + avail) as the state machine would
// judge it byte by byte: its length when it is whole and good; minus the number of bytes the state
// machine would store before abandoning it, for the breaks that show early (in the name); else 0
// (another break, or cut by the end of the read): the state machine then decides, so this path
// only ever saves work.
std::ptrdiff_t WholeBracketedFrame(const std::uint8_t* p, std::size_t avail) {
  // "]" may be the 35th byte at the latest; "[" inside the name breaks it.
  const std::size_t nameLimit = std::min(avail, kMaxNameBytes + 1);
  std::size_t at = static_cast<std::size_t>(FindEitherByte(p + 1, p + nameLimit, ']', '[') - p);
  if (at == kMaxNameBytes + 1) return -static_cast<std::ptrdiff_t>(at);
  if (at == nameLimit) return 0;
  if (p[at] == '[') return -static_cast<std::ptrdiff_t>(at + 1);
  const bool binary = p[at - 1] == 'B' || p[at - 1] == 'b';
  const std::size_t header = ++at;
  if (!binary) return static_cast<std::ptrdiff_t>(TextTailEnd(p, avail, at));
  if (avail < header + 2) return 0;
  const std::size_t bodyLength = p[header] + 256u * p[header + 1];
  const std::size_t frameEnd = header + bodyLength;
  if (frameEnd > kMaxFrameEnd || bodyLength < kMinBodyLength || frameEnd >= avail) return 0;
  at = frameEnd + 1;
  if (p[frameEnd] == '\r') return at < avail && p[at] == '\n' ? static_cast<std::ptrdiff_t>(at + 1) : 0;
  if (p[frameEnd] != '*' || avail < at + 4) return 0;
  unsigned crc = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = CTVXVeviROKivoStreamProc::HexDigitValue(p[at + i]);
    if (digit < 0) return 0;
    crc = 16 * crc + static_cast<unsigned>(digit);
  }
  if (crc != ComputeCrc16(p + header, bodyLength)) return 0;
  return static_cast<std::ptrdiff_t>(TextTailEnd(p, avail, at + 4));
}

// The same for an NMEA sentence from the "$" at p.
std::ptrdiff_t WholeNmeaSentence(const std::uint8_t* p, std::size_t avail) {
  if (avail < 3) return 0;
  std::size_t at = 1;
  unsigned checksum = p[at];
  if (p[at] == 'G' || p[at] == 'g') {
    ++at;
    const std::uint8_t b = p[at];
    if (b != 'P' && b != 'p' && b != 'N' && b != 'n' && b != 'L' && b != 'l') return -3;
    checksum ^= b;
  } else if (p[at] != 'P' && p[at] != 'p') {
    return -2;
  }
  ++at;
  // Far below the buffer's room, so no length rule of the state machine can come into play.
  const std::size_t limit = std::min(avail, kMaxTextLength - 8);
  while (at < limit && p[at] != '*' && p[at] != '[' && p[at] != '$') checksum ^= p[at++];
  if (at < limit && p[at] != '*') return -static_cast<std::ptrdiff_t>(at + 1);  // "[" or "$" breaks it
  if (at + 2 >= limit) return 0;
  const int high = CTVXVeviROKivoStreamProc::HexDigitValue(p[at + 1]);
  const int low = CTVXVeviROKivoStreamProc::HexDigitValue(p[at + 2]);
  if (high < 0 || low < 0 || static_cast<unsigned>(high * 16 + low) != checksum) return 0;
  return static_cast<std::ptrdiff_t>(TextTailEnd(p, avail, at + 3));
}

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

void CTVXVeviROKivoStreamProc::LeaveRaw(const std::uint8_t* from, const std::uint8_t* to) {
  if (m_nLength) {
    // The run began in the buffer (a frame abandoned there): it goes on there.
    AppendRawRun(from, to);
    return;
  }
  // Raw runs end with the read, so one that starts in it leaves straight from it, cut where the
  // buffer would cut it.
  while (from < to) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(to - from), VEVIRO_PACKET_SIZE);
    Enqueue(from, n, PACKET_KIND_RAW);
    from += n;
  }
}

// Idle: bytes up to the next "[" or "$" join the raw run, which leaves in packets of 2048; a "["
// or "$" ends the run and starts a frame.
void CTVXVeviROKivoStreamProc::StepIdle(const std::uint8_t*& p, const std::uint8_t* end) {
  const std::uint8_t* run = p;
  for (;;) {
    const std::uint8_t* start = FindEitherByte(p, end, '[', '$');
    LeaveRaw(run, start);
    p = start;
    if (p == end) return;
    Emit(PACKET_KIND_RAW);
    // A frame that lies whole in this read leaves straight from it, without passing the buffer;
    // one that breaks early starts the next raw run, as the state machine would abandon it.
    const std::size_t avail = static_cast<std::size_t>(end - p);
    const std::ptrdiff_t n = *p == '[' ? WholeBracketedFrame(p, avail) : WholeNmeaSentence(p, avail);
    if (n > 0) {
      Enqueue(p, static_cast<std::size_t>(n), *p == '[' ? PACKET_KIND_KIVO : PACKET_KIND_NMEA);
      p += n;
      return;
    }
    if (n == 0) break;
    run = p;
    p -= n;
  }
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
    if (m_eState != State::Idle && m_nLength == VEVIRO_PACKET_SIZE) AbandonFrame();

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
          AbandonFrame();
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
          AbandonFrame();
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
          AbandonFrame();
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
          AbandonFrame();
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
          AbandonFrame();
        }
        break;
      }

      case State::Text: {
        while (p < end && IsTextByte(*p)) {
          Store(*p++);
          if (m_nLength > kMaxTextLength) {
            AbandonFrame();
            break;
          }
        }
        if (m_eState != State::Text || p == end) break;
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '\r')
          m_eState = State::Cr;
        else
          AbandonFrame();
        break;
      }

      case State::Cr: {
        const std::uint8_t b = *p++;
        Store(b);
        if (b == '\n') {
          Emit(m_nFrameKind);
          m_eState = State::Idle;
        } else {
          AbandonFrame();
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
          AbandonFrame();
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
          AbandonFrame();
        }
        break;
      }

      case State::NmeaBody: {
        while (p < end && *p != '*' && *p != '[' && *p != '$') {
          const std::uint8_t b = *p++;
          Store(b);
          if (m_nLength == VEVIRO_PACKET_SIZE) {
            AbandonFrame();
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
          AbandonFrame();  // "[" or "$": the sentence is broken, and the byte starts no new frame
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
          AbandonFrame();
        }
        break;
      }
    }
  }

  // Raw runs end with the call; frames carry over.
  if (m_eState == State::Idle) Emit(PACKET_KIND_RAW);
  return QueuedAnswer();
}
