#include "messages/KivoMessageBase.h"

#include "messages/ByteCodec.h"
#include "messages/KeywordSkip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

bool CKivoCursor::ReadBytes(std::uint8_t* out, std::size_t count) {
  const std::uint8_t* p = Take(count);
  if (!p) return false;
  if (count) std::memcpy(out, p, count);
  return true;
}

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

namespace {

// The value of each byte as a hex digit of either case, or -1.
constexpr std::array<std::int8_t, 256> kHexDigits = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                           : -1);
  return t;
}();

}  // namespace

int CKivoMessageBase::ParseHex4(const char* text) {
  // Looked up, not branched on: the digits of CRCs are as good as random.
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const int d0 = kHexDigits[t[0]], d1 = kHexDigits[t[1]], d2 = kHexDigits[t[2]], d3 = kHexDigits[t[3]];
  if ((d0 | d1 | d2 | d3) < 0) return -1;
  return ((d0 * 16 + d1) * 16 + d2) * 16 + d3;
}

namespace {

// The bytes the stream has read ahead and not yet handed out. glibc keeps them between two
// pointers of its FILE that its own getc reads through; reading them in place costs neither a
// copy nor a seek, and leaves the stream exactly behind the last byte taken. Elsewhere the view
// is empty and the reader takes one byte at a time.
std::span<const unsigned char> ReadAhead(std::FILE* file) {
#ifdef __GLIBC__
  const auto* begin = reinterpret_cast<const unsigned char*>(file->_IO_read_ptr);
  const auto* end = reinterpret_cast<const unsigned char*>(file->_IO_read_end);
  if (begin && end > begin) return {begin, end};
#endif
  return {};
}

bool LockedByCaller(std::FILE* file) {
#ifdef __GLIBC__
  return __fsetlocking(file, FSETLOCKING_QUERY) == FSETLOCKING_BYCALLER;
#else
  (void)file;
  return false;
#endif
}

void Consume(std::FILE* file, std::size_t count) {
#ifdef __GLIBC__
  file->_IO_read_ptr += count;
#else
  (void)file;
  (void)count;
#endif
}

// The next byte through the stream, which refills its buffer when it is empty; EOF at the end or
// on a failed read (whose errno goes to *error unless one is there already).
int NextByte(std::FILE* file, int* error) {
  errno = 0;
  const int c = getc_unlocked(file);
  if (c == EOF && ferror_unlocked(file) && *error == 0) *error = errno ? errno : EIO;
  return c;
}

// Reads exactly count bytes; false when the file ends or a read fails first (the bytes that did
// arrive are consumed, as the frame reader never moves back).
bool ReadExactly(std::FILE* file, std::uint8_t* out, std::size_t count, int* error) {
  while (count > 0) {
    const std::span<const unsigned char> ahead = ReadAhead(file);
    if (!ahead.empty()) {
      const std::size_t n = std::min(count, ahead.size());
      std::memcpy(out, ahead.data(), n);
      Consume(file, n);
      out += n;
      count -= n;
      continue;
    }
    const int c = NextByte(file, error);
    if (c == EOF) return false;
    *out++ = static_cast<std::uint8_t>(c);
    --count;
  }
  return true;
}

// The keyword search: how much of the keyword the last bytes matched, how many bytes broke the
// match, and whether the scan limit stops it.
class KeywordSearch {
 public:
  KeywordSearch(const char* keyword, std::size_t length, int scanLimit)
      : m_key(reinterpret_cast<const unsigned char*>(keyword)),
        m_length(length),
        m_scanLimit(scanLimit),
        m_bSkip(scanLimit == -1 && length >= 2 && std::memchr(keyword + 1, keyword[0], length - 1) == nullptr) {}

  bool Found() const { return m_matched == m_length; }
  // True while the search may look at another byte.
  bool Going() const { return !Found() && (m_scanLimit == -1 || m_mismatches < m_scanLimit); }

  // Takes one byte: a byte that breaks the match counts against the limit and is tried again as
  // the keyword's first byte.
  void Take(unsigned char c) {
    if (c == m_key[m_matched]) {
      ++m_matched;
    } else {
      ++m_mismatches;
      m_matched = c == m_key[0] ? 1 : 0;
    }
  }

  // Takes bytes from [begin, end) while Going(); returns the first byte not taken. Between
  // matches it skips the places where the keyword does not lie whole, which a keyword whose first
  // byte does not recur in it (every "[NAME]") may do when nothing limits the scan: a byte that
  // breaks a partial match of such a keyword cannot lie inside an occurrence unless it is the
  // first byte, which the search tries again, so the byte-by-byte search ends exactly behind the
  // first whole occurrence. Then it jumps with memchr to the next byte that may start the
  // keyword: every byte before it breaks the match, so only their number matters.
  const unsigned char* TakeFrom(const unsigned char* begin, const unsigned char* end) {
    const unsigned char* p = begin;
    while (p < end && Going()) {
      if (m_matched != 0) {
        Take(*p++);
        continue;
      }
      if (m_bSkip) p = keywordskip::Fastest()(p, end, m_key, m_length);
      const std::size_t left = static_cast<std::size_t>(end - p);
      const std::size_t span =
          m_scanLimit == -1 ? left : std::min(left, static_cast<std::size_t>(m_scanLimit - m_mismatches));
      const auto* start = static_cast<const unsigned char*>(std::memchr(p, m_key[0], span));
      if (!start) {
        m_mismatches += static_cast<long long>(span);
        p += span;
        continue;
      }
      m_mismatches += start - p;
      // The whole keyword compared at once where the bytes are there; else byte by byte. Most
      // first bytes found start another name, which its second byte already tells.
      if (static_cast<std::size_t>(end - start) >= m_length && (m_length < 2 || start[1] == m_key[1]) &&
          std::equal(m_key + 1, m_key + m_length, start + 1)) {
        m_matched = m_length;
        return start + m_length;
      }
      p = start + 1;
      m_matched = 1;
    }
    return p;
  }

 private:
  const unsigned char* m_key;
  std::size_t m_length;
  int m_scanLimit;
  bool m_bSkip;  // nothing limits the scan and the keyword's first byte does not recur in it
  std::size_t m_matched = 0;
  long long m_mismatches = 0;  // a log may be longer than 2 GB; not kept up while skipping
};

// Runs the search over the stream. Returns 0 with the stream just past the keyword, else the
// reader's code with the stream just past the last byte the search looked at.
int Search(std::FILE* file, KeywordSearch& search, int* error) {
  while (search.Going()) {
    const std::span<const unsigned char> ahead = ReadAhead(file);
    if (!ahead.empty()) {
      const unsigned char* stop = search.TakeFrom(ahead.data(), ahead.data() + ahead.size());
      Consume(file, static_cast<std::size_t>(stop - ahead.data()));
      continue;
    }
    const int c = NextByte(file, error);
    if (c == EOF) return KIVO_READ_NO_KEYWORD;
    search.Take(static_cast<unsigned char>(c));
  }
  return search.Found() ? 0 : KIVO_READ_SCAN_LIMIT;
}

bool LengthFieldFits(int length, std::size_t k) {
  return length >= KIVO_MIN_LENGTH_FIELD && length <= KIVO_MAX_LENGTH_FIELD &&
         static_cast<int>(k) + length + KIVO_TRAILER_SIZE <= KIVO_MAX_FRAME_SIZE;
}

// A frame whose bytes after the keyword (p, L + 7 of them) the stream holds read ahead: checked
// where they lie and copied to out in one piece, as far as the step-by-step reading below would
// have read them. The reader's code, or 0 when the frame is sound.
int TakeWholeFrame(std::FILE* file, const std::uint8_t* p, int length, std::uint8_t* out) {
  const std::uint8_t* trailer = p + length;
  int code = 0;
  std::size_t taken = static_cast<std::size_t>(length) + KIVO_TRAILER_SIZE;
  if (trailer[0] != '*') {
    code = KIVO_READ_NO_ASTERISK;
    taken = static_cast<std::size_t>(length) + 1;
  } else if (const int crc = CKivoMessageBase::ParseHex4(reinterpret_cast<const char*>(trailer + 1)); crc < 0) {
    code = KIVO_READ_BAD_HEX;
    taken = static_cast<std::size_t>(length) + 5;
  } else if (trailer[5] != '\r' || trailer[6] != '\n') {
    code = KIVO_READ_NO_LINE_END;
  } else if (ComputeCrc16(p, static_cast<std::size_t>(length)) != crc) {
    code = KIVO_READ_BAD_CRC;
  }
  std::memcpy(out, p, taken);
  Consume(file, taken);
  return code;
}

// Everything after the keyword: length, header and body, "*", CRC digits, line end, CRC check.
int ReadFrame(std::FILE* file, std::size_t k, std::uint8_t* buffer, int* error) {
  std::uint8_t* p = buffer + k;
  // Where the stream holds the whole frame read ahead, it is checked and taken in one piece.
  const std::span<const unsigned char> ahead = ReadAhead(file);
  if (ahead.size() >= 2) {
    const int length = ahead[0] | (ahead[1] << 8);
    if (LengthFieldFits(length, k) && ahead.size() >= static_cast<std::size_t>(length) + KIVO_TRAILER_SIZE) {
      const int code = TakeWholeFrame(file, ahead.data(), length, p);
      return code != 0 ? code : static_cast<int>(k) + length + KIVO_TRAILER_SIZE;
    }
  }
  if (!ReadExactly(file, p, 2, error)) return KIVO_READ_BAD_LENGTH;
  const int length = p[0] | (p[1] << 8);
  if (!LengthFieldFits(length, k)) return KIVO_READ_BAD_LENGTH;
  if (!ReadExactly(file, p + 2, static_cast<std::size_t>(length - 2), error)) return KIVO_READ_NO_ASTERISK;
  std::uint8_t* trailer = p + length;
  if (!ReadExactly(file, trailer, 1, error) || trailer[0] != '*') return KIVO_READ_NO_ASTERISK;
  if (!ReadExactly(file, trailer + 1, 4, error)) return KIVO_READ_BAD_HEX;
  const int crc = CKivoMessageBase::ParseHex4(reinterpret_cast<const char*>(trailer + 1));
  if (crc < 0) return KIVO_READ_BAD_HEX;
  if (!ReadExactly(file, trailer + 5, 2, error) || trailer[5] != '\r' || trailer[6] != '\n')
    return KIVO_READ_NO_LINE_END;
  if (ComputeCrc16(p, static_cast<std::size_t>(length)) != crc) return KIVO_READ_BAD_CRC;
  return static_cast<int>(k) + length + KIVO_TRAILER_SIZE;
}

}  // namespace

int CKivoMessageBase::ReadRawMessage(std::FILE* file, const char* keyword, std::uint8_t* buffer, int scanLimit,
                                     int* readError) {
  int localError = 0;
  int* error = readError ? readError : &localError;
  *error = 0;
  const std::size_t k = std::strlen(keyword);
  if (k > static_cast<std::size_t>(KIVO_MAX_KEYWORD_LENGTH)) return KIVO_READ_KEYWORD_TOO_LONG;

  // One lock for the whole frame: the search and the reads below go through the stream's own
  // buffer without taking it again. A stream whose owner keeps it to one thread and said so
  // (CKivoLogFile does) needs none.
  const bool lock = !LockedByCaller(file);
  if (lock) flockfile(file);
  KeywordSearch search(keyword, k, scanLimit);
  int result = Search(file, search, error);
  if (result == 0) {
    std::memcpy(buffer, keyword, k);
    result = ReadFrame(file, k, buffer, error);
  }
  if (lock) funlockfile(file);
  return result;
}

int CKivoMessageBase::ReadFromFile(std::FILE* file, int scanLimit) {
  std::array<std::uint8_t, KIVO_MAX_FRAME_SIZE> buffer;
  int n = ReadRawMessage(file, m_pszName, buffer.data(), scanLimit, &m_nReadError);
  if (n <= 0) return n;
  return Decode(buffer.data(), n) ? 0 : n;
}
