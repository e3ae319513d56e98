/*
 * Collects header values and body bytes through chained setters, then assembles them into a frame
 * on request. Header setters overwrite, so the last call wins and their order is free, while body
 * calls append, so their order is the layout. Length and CRC are worked out at build time from
 * what is held then, and building changes nothing, so one builder can be built, extended and built
 * again.
 */
#include "tests/common/FrameBuilder.h"

#include "messages/ByteCodec.h"

#include <cstdio>

FrameBuilder::FrameBuilder(std::string keyword) : m_keyword(std::move(keyword)) {}

FrameBuilder& FrameBuilder::Week(std::uint16_t week) {
  m_week = week;
  return *this;
}
FrameBuilder& FrameBuilder::TowMs(std::uint32_t towMs) {
  m_towMs = towMs;
  return *this;
}
// Masked so that a larger value cannot spill into the version bits when Build joins the two.
FrameBuilder& FrameBuilder::TimeQuality(std::uint8_t quality) {
  m_timeQuality = quality & 0x0F;
  return *this;
}
FrameBuilder& FrameBuilder::Version(std::uint8_t version) {
  m_version = version & 0x0F;
  return *this;
}

namespace {
template <typename Writer, typename Value>
void Append(std::vector<std::uint8_t>& body, std::size_t width, Writer writer, Value value) {
  // The offset is taken before the resize and the pointer after it, since growing the vector may
  // move its bytes.
  std::size_t at = body.size();
  body.resize(at + width);
  writer(body.data() + at, value);
}
}  // namespace

FrameBuilder& FrameBuilder::U8(std::uint8_t v) { Append(m_body, 1, WriteU8, v); return *this; }
FrameBuilder& FrameBuilder::I8(std::int8_t v) { Append(m_body, 1, WriteI8, v); return *this; }
FrameBuilder& FrameBuilder::U16(std::uint16_t v) { Append(m_body, 2, WriteU16, v); return *this; }
FrameBuilder& FrameBuilder::I16(std::int16_t v) { Append(m_body, 2, WriteI16, v); return *this; }
FrameBuilder& FrameBuilder::U32(std::uint32_t v) { Append(m_body, 4, WriteU32, v); return *this; }
FrameBuilder& FrameBuilder::I32(std::int32_t v) { Append(m_body, 4, WriteI32, v); return *this; }
FrameBuilder& FrameBuilder::Float(double v) { Append(m_body, 4, WriteFloat, v); return *this; }
FrameBuilder& FrameBuilder::Double(double v) { Append(m_body, 8, WriteDouble, v); return *this; }

// The top byte is dropped, so only -8388608 to 8388607 survive; -2 becomes FE FF FF.
FrameBuilder& FrameBuilder::I24(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  m_body.push_back(static_cast<std::uint8_t>(u));
  m_body.push_back(static_cast<std::uint8_t>(u >> 8));
  m_body.push_back(static_cast<std::uint8_t>(u >> 16));
  return *this;
}

FrameBuilder& FrameBuilder::Bytes(const std::vector<std::uint8_t>& bytes) {
  m_body.insert(m_body.end(), bytes.begin(), bytes.end());
  return *this;
}

FrameBuilder& FrameBuilder::Text(std::string_view text) {
  m_body.insert(m_body.end(), text.begin(), text.end());
  return *this;
}

FrameBuilder& FrameBuilder::Zeros(std::size_t count) {
  m_body.insert(m_body.end(), count, 0);
  return *this;
}

FrameBuilder& FrameBuilder::Length(std::uint16_t length) {
  m_length = length;
  return *this;
}

FrameBuilder& FrameBuilder::LowerCaseHex(bool lower) {
  m_lowerHex = lower;
  return *this;
}

// A body of 5 bytes gives 14. An override of 0 still counts as set, and a body over 65526 bytes
// wraps the computed value.
std::uint16_t FrameBuilder::LengthField() const {
  return m_length ? *m_length : static_cast<std::uint16_t>(9 + m_body.size());
}

std::vector<std::uint8_t> FrameBuilder::Build() const {
  std::vector<std::uint8_t> frame(m_keyword.begin(), m_keyword.end());
  // The CRC starts here, leaving the keyword out.
  const std::size_t covered = frame.size();
  std::uint8_t header[9];
  std::uint8_t* p = WriteU16(header, LengthField());
  p = WriteU16(p, m_week);
  p = WriteU32(p, m_towMs);
  // Version 1 with quality 3 gives 0x13.
  WriteU8(p, static_cast<std::uint8_t>((m_version << 4) | m_timeQuality));
  frame.insert(frame.end(), header, header + 9);
  frame.insert(frame.end(), m_body.begin(), m_body.end());
  const std::uint16_t crc = ComputeCrc16(frame.data() + covered, frame.size() - covered);
  char digits[8];
  std::snprintf(digits, sizeof digits, m_lowerHex ? "*%04x" : "*%04X", crc);
  // Five characters, without the terminating null snprintf adds.
  frame.insert(frame.end(), digits, digits + 5);
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

// Copied by range, so zero bytes inside the frame do not cut the string short.
std::string FrameBuilder::BuildString() const {
  std::vector<std::uint8_t> frame = Build();
  return std::string(frame.begin(), frame.end());
}
