/*
 * Wraps a body in the receiver's bracketed frame and reads fields back from replies, with Take as
 * the one bounds check behind each typed read.
 */
#include "loaders/protocol/BracketedFrame.h"

#include "messages/ByteCodec.h"

std::vector<std::uint8_t> BuildBracketedFrame(std::string_view name, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> frame(name.begin(), name.end());
  const std::size_t lengthAt = frame.size();
  // The length counts its own two bytes: an 8-byte body gives 10. It must fit 16 bits, so a body
  // may hold at most 65533 bytes.
  const auto length = static_cast<std::uint16_t>(2 + body.size());
  frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(length >> 8));
  frame.insert(frame.end(), body.begin(), body.end());
  const std::uint16_t crc = ComputeCrc16(frame.data() + lengthAt, length);
  const std::string trailer = FormatString("*%04x\r\n", crc);
  frame.insert(frame.end(), trailer.begin(), trailer.end());
  return frame;
}

// The position moves only when the read fits, so a shorter read can still succeed after a failed
// one.
bool CBoundedReader::Take(std::size_t count, const std::uint8_t*& start) {
  if (Remaining() < count) return false;
  start = m_pBytes + m_nPos;
  m_nPos += count;
  return true;
}

bool CBoundedReader::U8(std::uint8_t& value) {
  const std::uint8_t* p;
  if (!Take(1, p)) return false;
  value = ReadU8(p);
  return true;
}

bool CBoundedReader::U16(std::uint16_t& value) {
  const std::uint8_t* p;
  if (!Take(2, p)) return false;
  value = ReadU16(p);
  return true;
}

bool CBoundedReader::U32(std::uint32_t& value) {
  const std::uint8_t* p;
  if (!Take(4, p)) return false;
  value = ReadU32(p);
  return true;
}
