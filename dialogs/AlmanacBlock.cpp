/*
 * Scans a byte stream for the first almanac frame and settles on one outcome. Feed hands bytes
 * singly to Take, a state machine that collects a bracketed name and, if it matches, a frame whose
 * size comes from its length field. Decide fixes the outcome and stops the scan; Finish settles a
 * scan still open when the input ends. A found block gains a CR LF that the check sum does not
 * cover.
 */
#include "dialogs/AlmanacBlock.h"

#include <algorithm>

#include "messages/ByteCodec.h"
#include "messages/KivoMessageBase.h"

namespace {

constexpr char kName[] = "[ALM1B]";
// Leaves out the terminating zero, so this is 7.
constexpr std::size_t kNameSize = sizeof kName - 1;
// Name and length field.
constexpr std::size_t kLengthEnd = kNameSize + 2;

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether a whole frame carries its "*" and the CRC-16 of its L bytes from the length field on.
bool FrameIsSound(const std::vector<std::uint8_t>& frame, std::size_t length) {
  // L counts from the length field itself, so it must at least cover the header.
  if (length < KIVO_HEADER_SIZE) return false;
  const std::uint8_t* star = frame.data() + kNameSize + length;
  int crc = 0;
  // The digits come most significant first: "01A0" accumulates as 0, 1, 26, 416 (0x01A0).
  for (int d = 1; d <= 4; ++d) {
    const int digit = HexDigit(star[d]);
    if (digit < 0) return false;
    crc = crc * 16 + digit;
  }
  return star[0] == '*' && ComputeCrc16(frame.data() + kNameSize, length) == crc;
}

}  // namespace

bool CAlmanacScanner::Feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && m_state != State::Decided; ++i) {
    // A byte that ends an over-long name is looked at again outside it.
    if (!Take(bytes[i])) Take(bytes[i]);
  }
  return m_state == State::Decided;
}

bool CAlmanacScanner::Take(std::uint8_t byte) {
  switch (m_state) {
    case State::Outside:
      if (byte == '[') {
        m_state = State::Name;
        m_bytes.assign(1, byte);
      }
      return true;
    case State::Name:
      if (byte != ']' && m_bytes.size() >= ALMANAC_BLOCK_SIZE) {
        m_state = State::Outside;
        return false;
      }
      m_bytes.push_back(byte);
      if (byte == ']') {
        // The sizes must match first, because std::equal reads as many bytes of kName as m_bytes
        // holds.
        const bool almanac = m_bytes.size() == kNameSize && std::equal(m_bytes.begin(), m_bytes.end(), kName);
        m_state = almanac ? State::Frame : State::Outside;
      }
      return true;
    case State::Frame:
      m_bytes.push_back(byte);
      if (m_bytes.size() == kLengthEnd) {
        // Low byte first: 2C 01 gives L = 300 and a frame of 7 + 300 + 5 = 312 bytes.
        const std::size_t length = m_bytes[kNameSize] | (m_bytes[kNameSize + 1] << 8);
        m_nFrameSize = kNameSize + length + 5;
        // Decided before the body is collected, so an oversized one is never stored. The largest L
        // that fits is 1010, as 7 + 1010 + 5 + 2 = 1024.
        if (m_nFrameSize + 2 > ALMANAC_BLOCK_SIZE) Decide(AlmanacBlockResult::TooLong);
      } else if (m_bytes.size() > kLengthEnd && m_bytes.size() == m_nFrameSize) {
        if (!FrameIsSound(m_bytes, m_nFrameSize - kNameSize - 5)) {
          Decide(AlmanacBlockResult::Damaged);
        } else {
          m_bytes.push_back('\r');
          m_bytes.push_back('\n');
          // Must come before Decide, which clears m_bytes.
          m_result.block = std::move(m_bytes);
          Decide(AlmanacBlockResult::Found);
        }
      }
      return true;
    case State::Decided:
      return true;
  }
  return true;
}

void CAlmanacScanner::Decide(AlmanacBlockResult result) {
  m_state = State::Decided;
  m_result.result = result;
  if (result != AlmanacBlockResult::Found) m_result.block.clear();
  m_bytes.clear();
}

AlmanacBlock CAlmanacScanner::Finish() {
  // Input that ends inside a name is NotFound, since only a matched name leads to Frame. A second
  // call returns the same result.
  if (m_state == State::Frame) Decide(AlmanacBlockResult::Truncated);
  else if (m_state != State::Decided) Decide(AlmanacBlockResult::NotFound);
  return m_result;
}

AlmanacBlock FindAlmanacBlock(const std::vector<std::uint8_t>& file) {
  CAlmanacScanner scanner;
  scanner.Feed(file.data(), file.size());
  return scanner.Finish();
}

std::string AlmanacBlockProblem(AlmanacBlockResult result) {
  switch (result) {
    case AlmanacBlockResult::Found:
      return {};
    case AlmanacBlockResult::NotFound:
      return "Could not find valid GPS Almanac data";
    case AlmanacBlockResult::Truncated:
      return "The GPS Almanac data in the file is incomplete: the file ends inside it.";
    case AlmanacBlockResult::TooLong:
      return FormatString("The GPS Almanac data in the file is too long to inject (more than %zu bytes).",
                          ALMANAC_BLOCK_SIZE);
    case AlmanacBlockResult::Damaged:
      return "The GPS Almanac data in the file is damaged: its check sum does not match.";
  }
  return {};
}
