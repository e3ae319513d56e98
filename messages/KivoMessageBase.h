#pragma once
// Base of the receiver's binary message classes, the bounded body cursor every decoder reads
// through, and the reader that finds framed messages in a log file.
//
// A bracketed binary frame is: keyword ("[NAME]", at most 20 characters), L (uint16, the bytes
// from this field to the end of the body, itself included), GPS week (uint16), time of week in ms
// (uint32), one byte (bits 0-3 time quality, bits 4-7 layout version), the body (L - 9 bytes), "*",
// four hex digits of ComputeCrc16 over the L bytes from the length field, CR LF. All little-endian.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

constexpr int KIVO_MAX_FRAME_SIZE = 2048;
constexpr int KIVO_MAX_KEYWORD_LENGTH = 20;
constexpr int KIVO_MIN_LENGTH_FIELD = 2;
constexpr int KIVO_MAX_LENGTH_FIELD = 2035;
// Bytes of the length field and the rest of the common header; the body is L - 9 bytes.
constexpr int KIVO_HEADER_SIZE = 9;
// "*", four hex digits, CR LF.
constexpr int KIVO_TRAILER_SIZE = 7;

// Results of CKivoMessageBase::ReadRawMessage and ReadFromFile (a frame's size when positive).
constexpr int KIVO_READ_KEYWORD_TOO_LONG = -1;
constexpr int KIVO_READ_NO_KEYWORD = -2;    // end of the log (or a read error) before the keyword
constexpr int KIVO_READ_SCAN_LIMIT = -3;
constexpr int KIVO_READ_BAD_LENGTH = -4;
constexpr int KIVO_READ_NO_ASTERISK = -5;
constexpr int KIVO_READ_BAD_HEX = -6;
constexpr int KIVO_READ_NO_LINE_END = -7;
constexpr int KIVO_READ_BAD_CRC = -8;

// Reads little-endian values from [begin, end) and never past end: a read that does not fit
// reads nothing, answers 0, and marks the cursor overrun for good (so a decoder can read a whole
// layout and check Ok() once at the end).
class CKivoCursor {
 public:
  CKivoCursor() = default;
  CKivoCursor(const std::uint8_t* begin, const std::uint8_t* end) : m_pBegin(begin), m_pPos(begin), m_pEnd(end) {}

  bool Ok() const { return !m_bOverrun; }
  // Marks the cursor failed, for a layout check that the bytes alone cannot express.
  void Fail() { m_bOverrun = true; m_pPos = m_pEnd; }
  std::size_t Remaining() const { return static_cast<std::size_t>(m_pEnd - m_pPos); }
  std::size_t Offset() const { return static_cast<std::size_t>(m_pPos - m_pBegin); }
  std::size_t Size() const { return static_cast<std::size_t>(m_pEnd - m_pBegin); }
  bool Has(std::size_t count) const { return !m_bOverrun && Remaining() >= count; }

  // Defined here, not in a source file: every decoder reads each field through them.
  std::uint8_t ReadU8() {
    const std::uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  std::uint16_t ReadU16() {
    const std::uint8_t* p = Take(2);
    return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
  }
  std::uint32_t ReadU32() {
    const std::uint8_t* p = Take(4);
    return p ? Le32(p) : 0;
  }
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
  std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
  float ReadFloat() { return std::bit_cast<float>(ReadU32()); }
  double ReadDouble() {
    const std::uint8_t* p = Take(8);
    return p ? std::bit_cast<double>(Le32(p) | (std::uint64_t{Le32(p + 4)} << 32)) : 0.0;
  }
  // The three raw bytes of a signed 24-bit value (zeros on overrun); Int24ToInt makes the number.
  void ReadI24(std::uint8_t out[3]) {
    const std::uint8_t* p = Take(3);
    out[0] = p ? p[0] : 0;
    out[1] = p ? p[1] : 0;
    out[2] = p ? p[2] : 0;
  }
  // Copies count bytes, or nothing (out untouched) when they are not all there.
  bool ReadBytes(std::uint8_t* out, std::size_t count);
  bool Skip(std::size_t count) { return Take(count) != nullptr; }
  // The next count bytes where they lie, or nullptr when they are not all there.
  const std::uint8_t* ReadSpan(std::size_t count) { return Take(count); }

 private:
  static std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  const std::uint8_t* Take(std::size_t count) {
    if (m_bOverrun || Remaining() < count) {
      Fail();
      return nullptr;
    }
    const std::uint8_t* at = m_pPos;
    m_pPos += count;
    return at;
  }

  const std::uint8_t* m_pBegin = nullptr;
  const std::uint8_t* m_pPos = nullptr;
  const std::uint8_t* m_pEnd = nullptr;
  bool m_bOverrun = false;
};

// What a message object holds after Decode, for every message class:
// - the raw copy and the header fields always come from the frame last given to Decode (the
//   header as far as it could be read), whether Decode accepted it or not;
// - the fields a class decodes from the body live in one plain struct of that class (its
//   Fields, member m_d). Decode fills a fresh Fields and assigns it to m_d only when it answers
//   true, or decodes in place through DecodeOrKeep, which puts m_d back when it answers false.
//   Either way a refused message leaves them as the last accepted one left them (as constructed
//   before the first). The one exception is PVT1B, whose refused messages reset its fields to
//   their constructed values.
class CKivoMessageBase {
 public:
  CKivoMessageBase();
  virtual ~CKivoMessageBase();
  CKivoMessageBase(const CKivoMessageBase&) = default;
  CKivoMessageBase& operator=(const CKivoMessageBase&) = default;

  // Finds, reads, checks and decodes the next frame of this class's keyword. 0: decoded; positive:
  // a sound frame (of that many bytes) that Decode refused; negative: ReadRawMessage's code.
  // After a negative code, IsReadError() tells a failed read from the end of the log.
  int ReadFromFile(std::FILE* file, int scanLimit);

  // Keeps a copy of the first length bytes (at most 2048) of a frame that starts with the keyword.
  // Message classes call it first, then DecodeHeader, and read their body through its cursor.
  // Only the first GetRawLength() bytes of the copy belong to the message: the rest is neither
  // cleared nor read, so a decode costs no more than the frame's own bytes.
  virtual bool Decode(const std::uint8_t* data, int length);

  std::uint16_t GetLength() const { return m_wLength; }
  std::uint16_t GetWeek() const { return m_wWeek; }
  std::uint32_t GetTimeOfWeekMs() const { return m_dwTowMs; }
  std::uint8_t GetTimeQuality() const { return m_byTimeQuality; }
  std::uint8_t GetVersion() const { return m_byVersion; }
  const char* GetName() const { return m_pszName; }
  const std::uint8_t* GetRaw() const { return m_abRaw.data(); }
  int GetRawLength() const { return m_nRawLength; }

  // errno of the read that failed during the last ReadFromFile, 0 when none did (a negative result
  // then means the log ended or held no sound frame).
  int GetReadError() const { return m_nReadError; }
  bool IsReadError() const { return m_nReadError != 0; }

  // Reads the next frame of keyword into buffer (at least KIVO_MAX_FRAME_SIZE bytes); returns its
  // size or a negative KIVO_READ_ code. scanLimit -1 searches without limit; any other value
  // bounds the bytes that may break the keyword match (0 or below: -3 without reading). Leaves the
  // file just past the last byte the reader looked at, so callers can mix it with their own
  // reads and seeks. It searches the bytes the stream has buffered where they lie: a stream with
  // a large buffer (CKivoLogFile) reads fastest. readError, when given, gets the errno of a
  // failed read, else 0.
  static int ReadRawMessage(std::FILE* file, const char* keyword, std::uint8_t* buffer, int scanLimit,
                            int* readError = nullptr);

  // Value 0..65535 of four hex digits (either case), or -1.
  static int ParseHex4(const char* text);

 protected:
  // Reads the common header from the raw copy, skipping the keyword (not compared). Returns a
  // cursor over the body, from its first byte to the end that L announces. A header that is
  // incomplete, an L below 9, or an L that reaches past the bytes received gives a cursor that is
  // not Ok() (the header fields then hold what could be read).
  CKivoCursor DecodeHeader();
  // Runs decode, which writes into fields, and puts fields back as they were when it answers
  // false: the rule for a refused message above, for classes that decode in place.
  template <typename Fields, typename Decoder>
  static bool DecodeOrKeep(Fields& fields, Decoder&& decode) {
    Fields previous = fields;
    if (decode()) return true;
    fields = std::move(previous);
    return false;
  }
  // True when the raw copy starts with the given keyword.
  bool StartsWith(const char* keyword) const;

  std::uint16_t m_wLength = 0;
  std::uint16_t m_wWeek = 0;
  std::uint32_t m_dwTowMs = 0;
  std::uint8_t m_byTimeQuality = 0;
  std::uint8_t m_byVersion = 0;
  std::array<std::uint8_t, KIVO_MAX_FRAME_SIZE> m_abRaw;  // only m_nRawLength bytes are set
  int m_nRawLength = 0;
  const char* m_pszName = "";
  int m_nReadError = 0;
};
