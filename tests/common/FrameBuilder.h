#pragma once
// Builds bracketed binary frames the way the receiver sends them, for message and framing tests:
// keyword, length field (computed unless overridden), GPS week, time of week, time quality and
// layout version, the body written with the codec's Write functions, "*", four hex CRC digits,
// CR LF.
//
//   auto frame = FrameBuilder("[PVT1B]").Version(1).Week(2200).U8(1).I32(331776000).Build();

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FrameBuilder {
 public:
  explicit FrameBuilder(std::string keyword);

  FrameBuilder& Week(std::uint16_t week);
  FrameBuilder& TowMs(std::uint32_t towMs);
  FrameBuilder& TimeQuality(std::uint8_t quality);  // low four bits of the header's last byte
  FrameBuilder& Version(std::uint8_t version);      // high four bits

  // Body fields, appended in order, little-endian.
  FrameBuilder& U8(std::uint8_t v);
  FrameBuilder& I8(std::int8_t v);
  FrameBuilder& U16(std::uint16_t v);
  FrameBuilder& I16(std::int16_t v);
  FrameBuilder& U32(std::uint32_t v);
  FrameBuilder& I32(std::int32_t v);
  FrameBuilder& I24(std::int32_t v);  // low 24 bits
  FrameBuilder& Float(double v);
  FrameBuilder& Double(double v);
  FrameBuilder& Bytes(const std::vector<std::uint8_t>& bytes);
  FrameBuilder& Text(std::string_view text);
  FrameBuilder& Zeros(std::size_t count);

  // Writes this value into the length field instead of 9 + body size (the CRC still covers the
  // bytes actually written from the length field to the end of the body).
  FrameBuilder& Length(std::uint16_t length);
  // Writes the CRC digits in lower case.
  FrameBuilder& LowerCaseHex(bool lower = true);

  std::size_t BodySize() const { return m_body.size(); }
  const std::vector<std::uint8_t>& Body() const { return m_body; }
  // The length field as it will be written.
  std::uint16_t LengthField() const;

  std::vector<std::uint8_t> Build() const;
  std::string BuildString() const;

 private:
  std::string m_keyword;
  std::uint16_t m_week = 0;
  std::uint32_t m_towMs = 0;
  std::uint8_t m_timeQuality = 0;
  std::uint8_t m_version = 0;
  std::vector<std::uint8_t> m_body;
  std::optional<std::uint16_t> m_length;
  bool m_lowerHex = false;
};

// Decodes a built frame into a message of any kind, as the views hand it over.
template <typename Message>
bool DecodeInto(Message& message, const std::vector<std::uint8_t>& frame) {
  return message.Decode(frame.data(), static_cast<int>(frame.size()));
}
