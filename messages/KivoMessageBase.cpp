#include "messages/KivoMessageBase.h"

#include "messages/ByteCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

const std::uint8_t* CKivoCursor::Take(std::size_t count) {
  if (m_bOverrun || Remaining() < count) {
    Fail();
    return nullptr;
  }
  const std::uint8_t* at = m_pPos;
  m_pPos += count;
  return at;
}

std::uint8_t CKivoCursor::ReadU8() {
  const std::uint8_t* p = Take(1);
  return p ? ::ReadU8(p) : 0;
}
std::uint16_t CKivoCursor::ReadU16() {
  const std::uint8_t* p = Take(2);
  return p ? ::ReadU16(p) : 0;
}
std::uint32_t CKivoCursor::ReadU32() {
  const std::uint8_t* p = Take(4);
  return p ? ::ReadU32(p) : 0;
}
std::int8_t CKivoCursor::ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
std::int16_t CKivoCursor::ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
std::int32_t CKivoCursor::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
float CKivoCursor::ReadFloat() {
  const std::uint8_t* p = Take(4);
  return p ? ::ReadFloat(p) : 0.0f;
}
double CKivoCursor::ReadDouble() {
  const std::uint8_t* p = Take(8);
  return p ? ::ReadDouble(p) : 0.0;
}
void CKivoCursor::ReadI24(std::uint8_t out[3]) {
  const std::uint8_t* p = Take(3);
  if (p) {
    ::ReadI24(p, out);
  } else {
    out[0] = out[1] = out[2] = 0;
  }
}
bool CKivoCursor::ReadBytes(std::uint8_t* out, std::size_t count) {
  const std::uint8_t* p = Take(count);
  if (!p) return false;
  if (count) std::memcpy(out, p, count);
  return true;
}
bool CKivoCursor::Skip(std::size_t count) { return Take(count) != nullptr; }

CKivoMessageBase::CKivoMessageBase() = default;
CKivoMessageBase::~CKivoMessageBase() = default;

bool CKivoMessageBase::Decode(const std::uint8_t* data, int length) {
  m_nRawLength = std::clamp(length, 0, KIVO_MAX_FRAME_SIZE);
  if (m_nRawLength > 0) std::memcpy(m_abRaw.data(), data, static_cast<std::size_t>(m_nRawLength));
  return true;
}

bool CKivoMessageBase::StartsWith(const char* keyword) const {
  std::size_t k = std::strlen(keyword);
  return k <= static_cast<std::size_t>(m_nRawLength) && std::memcmp(m_abRaw.data(), keyword, k) == 0;
}

CKivoCursor CKivoMessageBase::DecodeHeader() {
  const std::uint8_t* begin = m_abRaw.data();
  const std::size_t received = static_cast<std::size_t>(m_nRawLength);
  const std::size_t k = std::strlen(m_pszName);
  CKivoCursor header(begin + std::min(k, received), begin + received);
  m_wLength = header.ReadU16();
  m_wWeek = header.ReadU16();
  m_dwTowMs = header.ReadU32();
  const std::uint8_t b = header.ReadU8();
  m_byTimeQuality = b & 0x0F;
  m_byVersion = static_cast<std::uint8_t>(b >> 4);
  // The header belongs to the L bytes, and a frame whose L bytes did not all arrive is cut short:
  // either way there is no body to read.
  if (k > received || !header.Ok() || m_wLength < KIVO_HEADER_SIZE || k + m_wLength > received) {
    CKivoCursor none;
    none.Fail();
    return none;
  }
  return CKivoCursor(begin + k + KIVO_HEADER_SIZE, begin + k + m_wLength);
}

int CKivoMessageBase::ParseHex4(const char* text) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

namespace {

// Reads exactly count bytes; false when the file ends or a read fails first (the bytes that did
// arrive are consumed, as the frame reader never moves back).
bool ReadExactly(std::FILE* file, std::uint8_t* out, std::size_t count, int* readError) {
  std::size_t got = std::fread(out, 1, count, file);
  if (got == count) return true;
  if (std::ferror(file) && readError && *readError == 0) *readError = errno ? errno : EIO;
  return false;
}

}  // namespace

int CKivoMessageBase::ReadRawMessage(std::FILE* file, const char* keyword, std::uint8_t* buffer, int scanLimit,
                                     int* readError) {
  int localError = 0;
  int* error = readError ? readError : &localError;
  *error = 0;
  const std::size_t k = std::strlen(keyword);
  if (k > static_cast<std::size_t>(KIVO_MAX_KEYWORD_LENGTH)) return KIVO_READ_KEYWORD_TOO_LONG;

  const bool unlimited = scanLimit == -1;
  const auto* key = reinterpret_cast<const unsigned char*>(keyword);
  std::size_t matched = 0;
  int mismatches = 0;
  {
    // One byte at a time without the stream lock: this runs over every byte of a log.
    flockfile(file);
    errno = 0;
    while (matched < k && (unlimited || mismatches < scanLimit)) {
      int c = getc_unlocked(file);
      if (c == EOF) {
        if (ferror_unlocked(file)) *error = errno ? errno : EIO;
        funlockfile(file);
        return KIVO_READ_NO_KEYWORD;
      }
      if (c == key[matched]) {
        ++matched;
      } else {
        ++mismatches;
        matched = (c == key[0]) ? 1 : 0;
      }
    }
    funlockfile(file);
  }
  if (matched < k) return KIVO_READ_SCAN_LIMIT;

  std::memcpy(buffer, keyword, k);
  std::uint8_t* p = buffer + k;
  errno = 0;
  if (!ReadExactly(file, p, 2, error)) return KIVO_READ_BAD_LENGTH;
  const int length = p[0] | (p[1] << 8);
  if (length < KIVO_MIN_LENGTH_FIELD || length > KIVO_MAX_LENGTH_FIELD ||
      static_cast<int>(k) + length + KIVO_TRAILER_SIZE > KIVO_MAX_FRAME_SIZE)
    return KIVO_READ_BAD_LENGTH;
  if (!ReadExactly(file, p + 2, static_cast<std::size_t>(length - 2), error)) return KIVO_READ_NO_ASTERISK;
  std::uint8_t* trailer = p + length;
  if (!ReadExactly(file, trailer, 1, error) || trailer[0] != '*') return KIVO_READ_NO_ASTERISK;
  if (!ReadExactly(file, trailer + 1, 4, error)) return KIVO_READ_BAD_HEX;
  const int crc = ParseHex4(reinterpret_cast<const char*>(trailer + 1));
  if (crc < 0) return KIVO_READ_BAD_HEX;
  if (!ReadExactly(file, trailer + 5, 2, error) || trailer[5] != '\r' || trailer[6] != '\n')
    return KIVO_READ_NO_LINE_END;
  if (ComputeCrc16(p, static_cast<std::size_t>(length)) != crc) return KIVO_READ_BAD_CRC;
  return static_cast<int>(k) + length + KIVO_TRAILER_SIZE;
}

int CKivoMessageBase::ReadFromFile(std::FILE* file, int scanLimit) {
  std::array<std::uint8_t, KIVO_MAX_FRAME_SIZE> buffer;
  int n = ReadRawMessage(file, m_pszName, buffer.data(), scanLimit, &m_nReadError);
  if (n <= 0) return n;
  return Decode(buffer.data(), n) ? 0 : n;
}
