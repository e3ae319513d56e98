/*
 * Finds sound frames in a byte stream that may hold damage or other data. ReadBracketedMessage
 * looks for a "[", has Fill bring in enough bytes for the largest frame, and lets CheckFrame judge
 * it; on a refusal it moves on by one byte and searches again. The buffer offsets plus m_base give
 * the position in the log, from which the skipped bytes are counted.
 */
#include "rinex/RinexFrameReader.h"

#include <cerrno>
#include <cstring>

#include "messages/ByteCodec.h"
#include "messages/KivoMessageBase.h"
#include "rinex/RinexLogReader.h"
#include "rinex/RinexReadError.h"

namespace {

constexpr std::size_t kBlockSize = 1u << 20;

bool IsNameCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// The extra frame size leaves room for an unfinished frame moved to the front while a full block
// is still read behind it.
CRinexFrameReader::CRinexFrameReader(std::FILE* file) : m_file(file), m_buffer(kBlockSize + KIVO_MAX_FRAME_SIZE) {}

void CRinexFrameReader::Rewind() {
  std::rewind(m_file);
  m_pos = m_end = 0;
  m_base = 0;
  m_bEof = false;
  m_frameAt = 0;
  m_frameSize = 0;
  m_skippedFrames = m_skippedBytes = 0;
  m_damageSince = -1;
}

std::size_t CRinexFrameReader::Fill(std::size_t count) {
  if (m_end - m_pos >= count || m_bEof) return m_end - m_pos;
  // Unread bytes move to the front, and m_base grows by what m_pos loses, so Position() does not
  // change. Frame() no longer points at the old frame after this.
  if (m_pos > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
    m_base += static_cast<std::int64_t>(m_pos);
    m_end -= m_pos;
    m_pos = 0;
  }
  const std::size_t wanted = m_buffer.size() - m_end;
  const std::size_t n = std::fread(m_buffer.data() + m_end, 1, wanted, m_file);
  m_end += n;
  if (n < wanted) {
    if (std::ferror(m_file)) throw RinexReadError{errno ? errno : EIO};
    m_bEof = true;
  }
  return m_end - m_pos;
}

bool CRinexFrameReader::IsCounted(const std::uint8_t* name, std::size_t length) const {
  for (const std::string& counted : m_countedNames) {
    if (counted.size() == length && std::memcmp(counted.data(), name, length) == 0) return true;
  }
  return false;
}

int CRinexFrameReader::CheckFrame(bool& counted) const {
  counted = false;
  const std::uint8_t* b = m_buffer.data() + m_pos;
  const std::size_t available = m_end - m_pos;
  std::size_t k = 1;
  while (k < available && k < static_cast<std::size_t>(KIVO_MAX_KEYWORD_LENGTH) - 1 && IsNameCharacter(b[k])) ++k;
  if (k == 1 || k >= available || b[k] != ']') return 0;
  ++k;
  // Decided before the length and CRC tests, so a frame that fails those is still known by its
  // name.
  counted = IsCounted(b, k);
  if (available < k + 2) return 0;
  // The length is little-endian. For "[MEAS1B]" k is 8, so the length sits at bytes 8 and 9 and
  // the "*" at 8 + length.
  const int length = b[k] | (b[k + 1] << 8);
  const std::size_t size = k + static_cast<std::size_t>(length) + KIVO_TRAILER_SIZE;
  if (length <= KIVO_MIN_LENGTH_FIELD || size > static_cast<std::size_t>(KIVO_MAX_FRAME_SIZE) || available < size) return 0;
  const std::uint8_t* trailer = b + k + length;
  if (trailer[0] != '*' || trailer[5] != '\r' || trailer[6] != '\n') return 0;
  const int crc = CKivoMessageBase::ParseHex4(reinterpret_cast<const char*>(trailer + 1));
  if (crc < 0 || ComputeCrc16(b + k, static_cast<std::size_t>(length)) != crc) return 0;
  return static_cast<int>(size);
}

CRinexFrameReader::Step CRinexFrameReader::ReadBracketedMessage() {
  std::int64_t passed = 0;
  for (;;) {
    if (Fill(1) == 0) {
      // Damage at the end of the log has no sound frame after it, so its bytes run to the end.
      // Resetting the mark keeps a repeated call from adding them again.
      if (m_damageSince >= 0) m_skippedBytes += Position() - m_damageSince;
      m_damageSince = -1;
      return Step::End;
    }
    const std::uint8_t* from = m_buffer.data() + m_pos;
    const auto* start = static_cast<const std::uint8_t*>(std::memchr(from, '[', m_end - m_pos));
    if (!start) {
      passed += static_cast<std::int64_t>(m_end - m_pos);
      m_pos = m_end;
      if (passed >= RINEX_BUSY_BYTES) return Step::Busy;
      continue;
    }
    passed += start - from;
    m_pos += static_cast<std::size_t>(start - from);
    Fill(KIVO_MAX_FRAME_SIZE);
    bool counted = false;
    const int size = CheckFrame(counted);
    if (size > 0) {
      if (m_damageSince >= 0) m_skippedBytes += Position() - m_damageSince;
      m_damageSince = -1;
      m_frameAt = m_pos;
      m_frameSize = size;
      m_pos += static_cast<std::size_t>(size);
      return Step::Frame;
    }
    if (counted) {
      ++m_skippedFrames;
      // Only the first damaged frame of a run sets the mark. Damage at offsets 100 and 300 before
      // a sound frame at 500 counts two frames and 400 bytes.
      if (m_damageSince < 0) m_damageSince = Position();
    }
    ++m_pos;
    if (++passed >= RINEX_BUSY_BYTES) return Step::Busy;
  }
}

bool CRinexFrameReader::FrameIs(const char* keyword) const {
  const std::size_t n = std::strlen(keyword);
  return static_cast<std::size_t>(m_frameSize) > n && std::memcmp(Frame(), keyword, n) == 0;
}

void CRinexFrameReader::SkipFrame() {
  ++m_skippedFrames;
  m_skippedBytes += m_frameSize;
}
