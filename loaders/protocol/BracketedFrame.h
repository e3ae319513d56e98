#pragma once
// The receiver's bracketed binary message as the loaders write it, and a bounded reader for the
// replies they get back.
//
// Frame: the name in brackets as 8-bit text; a 16-bit little-endian length that counts its own two
// bytes and the body; the body; "*", the CRC-16 of the length field and the body as four
// lower-case hexadecimal digits; CR LF.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Bytes of a frame around its body: the length field, the star, four digits, CR LF.
constexpr std::size_t kBracketedOverhead = 2 + 7;

std::vector<std::uint8_t> BuildBracketedFrame(std::string_view name, const std::vector<std::uint8_t>& body);

// Reads little-endian fields from a reply and never past its end: a read that does not fit
// answers false and leaves the value as it was.
class CBoundedReader {
 public:
  CBoundedReader(const std::uint8_t* bytes, std::size_t size) : m_pBytes(bytes), m_nSize(size) {}

  bool U8(std::uint8_t& value);
  bool U16(std::uint16_t& value);
  bool U32(std::uint32_t& value);
  std::size_t Remaining() const { return m_nSize - m_nPos; }

 private:
  bool Take(std::size_t count, const std::uint8_t*& start);

  const std::uint8_t* m_pBytes;
  std::size_t m_nSize;
  std::size_t m_nPos = 0;
};
