#include "messages/ByteCodec.h"

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

std::uint8_t ReadU8(const std::uint8_t*& cursor) { return *cursor++; }

std::uint16_t ReadU16(const std::uint8_t*& cursor) {
  std::uint16_t v = static_cast<std::uint16_t>(cursor[0] | (cursor[1] << 8));
  cursor += 2;
  return v;
}

std::uint32_t ReadU32(const std::uint8_t*& cursor) {
  std::uint32_t v = static_cast<std::uint32_t>(cursor[0]) | (static_cast<std::uint32_t>(cursor[1]) << 8) |
                    (static_cast<std::uint32_t>(cursor[2]) << 16) | (static_cast<std::uint32_t>(cursor[3]) << 24);
  cursor += 4;
  return v;
}

std::int8_t ReadI8(const std::uint8_t*& cursor) { return static_cast<std::int8_t>(ReadU8(cursor)); }
std::int16_t ReadI16(const std::uint8_t*& cursor) { return static_cast<std::int16_t>(ReadU16(cursor)); }
std::int32_t ReadI32(const std::uint8_t*& cursor) { return static_cast<std::int32_t>(ReadU32(cursor)); }

float ReadFloat(const std::uint8_t*& cursor) { return std::bit_cast<float>(ReadU32(cursor)); }

double ReadDouble(const std::uint8_t*& cursor) {
  std::uint64_t low = ReadU32(cursor);
  std::uint64_t high = ReadU32(cursor);
  return std::bit_cast<double>(low | (high << 32));
}

void ReadI24(const std::uint8_t*& cursor, std::uint8_t out[3]) {
  out[0] = cursor[0];
  out[1] = cursor[1];
  out[2] = cursor[2];
  cursor += 3;
}

std::int32_t Int24ToInt(const std::uint8_t bytes[3]) {
  std::int32_t v = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
  if (v & 0x800000) v -= 0x1000000;
  return v;
}

std::uint8_t ReadU8BE(const std::uint8_t*& cursor) { return *cursor++; }

std::uint16_t ReadU16BE(const std::uint8_t*& cursor) {
  std::uint16_t v = static_cast<std::uint16_t>((cursor[0] << 8) | cursor[1]);
  cursor += 2;
  return v;
}

std::uint32_t ReadU32BE(const std::uint8_t*& cursor) {
  std::uint32_t v = (static_cast<std::uint32_t>(cursor[0]) << 24) | (static_cast<std::uint32_t>(cursor[1]) << 16) |
                    (static_cast<std::uint32_t>(cursor[2]) << 8) | static_cast<std::uint32_t>(cursor[3]);
  cursor += 4;
  return v;
}

std::uint8_t* WriteU8(std::uint8_t* out, std::uint8_t value) {
  *out++ = value;
  return out;
}
std::uint8_t* WriteI8(std::uint8_t* out, std::int8_t value) { return WriteU8(out, static_cast<std::uint8_t>(value)); }

std::uint8_t* WriteU16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  return out + 2;
}
std::uint8_t* WriteI16(std::uint8_t* out, std::int16_t value) { return WriteU16(out, static_cast<std::uint16_t>(value)); }

std::uint8_t* WriteU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return out + 4;
}
std::uint8_t* WriteI32(std::uint8_t* out, std::int32_t value) { return WriteU32(out, static_cast<std::uint32_t>(value)); }

std::uint8_t* WriteFloat(std::uint8_t* out, double value) {
  return WriteU32(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

std::uint8_t* WriteDouble(std::uint8_t* out, double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  out = WriteU32(out, static_cast<std::uint32_t>(bits));
  return WriteU32(out, static_cast<std::uint32_t>(bits >> 32));
}

std::uint8_t* WriteU8BE(std::uint8_t* out, std::uint8_t value) { return WriteU8(out, value); }
std::uint8_t* WriteI8BE(std::uint8_t* out, std::int8_t value) { return WriteI8(out, value); }

std::uint8_t* WriteU16BE(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
  return out + 2;
}
std::uint8_t* WriteI16BE(std::uint8_t* out, std::int16_t value) {
  return WriteU16BE(out, static_cast<std::uint16_t>(value));
}

std::uint8_t* WriteU32BE(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return out + 4;
}
std::uint8_t* WriteI32BE(std::uint8_t* out, std::int32_t value) {
  return WriteU32BE(out, static_cast<std::uint32_t>(value));
}

std::uint8_t* WriteFloatBE(std::uint8_t* out, double value) {
  return WriteU32BE(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

std::uint8_t* WriteDoubleBE(std::uint8_t* out, double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  return out + 8;
}

namespace {

// kCrcTables[0] is the standard table of the polynomial; kCrcTables[k][b] is the CRC of byte b
// followed by k zero bytes. The CRC is linear, so eight bytes fold into one step as the XOR of
// each byte's entry for its distance from the end.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    t[0][i] = static_cast<std::uint16_t>(crc);
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      const std::uint16_t prev = t[k - 1][b];
      t[k][b] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
static_assert(kCrcTables[0][1] == 0x1021 && kCrcTables[0][255] == 0x1EF0);

std::uint16_t Crc16ByTable(const std::uint8_t* data, std::size_t count) {
  const auto& t = kCrcTables;
  std::uint16_t crc = 0;
  while (count >= 8) {
    crc = static_cast<std::uint16_t>(t[7][data[0] ^ (crc >> 8)] ^ t[6][data[1] ^ (crc & 0xFF)] ^ t[5][data[2]] ^
                                     t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    data += 8;
    count -= 8;
  }
  while (count--) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *data++]);
  return crc;
}

#if defined(__x86_64__)

// x^n modulo the polynomial x^16 + x^12 + x^5 + 1.
constexpr std::uint64_t PowerOfXMod(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// x^(128 n + 64) mod P and x^(128 n) mod P, to move a block n blocks on.
constexpr std::uint64_t kFoldOneHigh = PowerOfXMod(192), kFoldOneLow = PowerOfXMod(128);
constexpr std::uint64_t kFoldTwoHigh = PowerOfXMod(320), kFoldTwoLow = PowerOfXMod(256);
constexpr std::uint64_t kFoldThreeHigh = PowerOfXMod(448), kFoldThreeLow = PowerOfXMod(384);
constexpr std::uint64_t kFoldFourHigh = PowerOfXMod(576), kFoldFourLow = PowerOfXMod(512);

// Shuffles that take the first r bytes (r = 1..16, the index) of 16 loaded ones as a polynomial,
// first byte highest: lane j gets byte r - 1 - j, the lanes from r on are cleared.
using BlockShuffles = std::array<std::array<std::int8_t, 16>, 17>;
constexpr BlockShuffles MakeBlockShuffles() {
  BlockShuffles t{};
  for (int r = 0; r <= 16; ++r)
    for (int j = 0; j < 16; ++j) t[r][j] = static_cast<std::int8_t>(j < r ? r - 1 - j : -128);
  return t;
}
constexpr BlockShuffles kBlockShuffles = MakeBlockShuffles();

__attribute__((target("pclmul,ssse3"))) inline __m128i LoadBlock(const std::uint8_t* p, int bytes = 16) {
  const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[bytes].data()));
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), shuffle);
}

// X * x^(128 n) + B, with k holding x^(128 n + 64) mod P high and x^(128 n) mod P low.
__attribute__((target("pclmul,ssse3"))) inline __m128i FoldBlock(__m128i x, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), b);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i FoldConstants(std::uint64_t high, std::uint64_t low) {
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Carry-less multiplication folds the message 16 bytes at a time, four blocks abreast. The bytes
// read as one polynomial, first byte highest; X below is a 128-bit polynomial congruent to the
// bytes folded so far. Appending a block B makes X * x^128 + B, and with X = H * x^64 + L that is
// congruent to H * (x^192 mod P) + L * (x^128 mod P) + B: two products of at most 79 bits, so X
// stays within 128 bits. Zero bytes in front change no CRC of this kind, so the first block is
// the bytes that are left over by whole blocks, taken as if zeros led them. The last X goes
// through the table, whose CRC of bytes S is S * x^16 mod P, the same for X as for the bytes it
// stands for. count is at least 16. The framers check every binary frame's CRC at stream rate:
// this runs several times the table's speed on frames of a few hundred bytes.
__attribute__((target("pclmul,ssse3"))) std::uint16_t Crc16ByClmul(const std::uint8_t* data, std::size_t count) {
  const __m128i k1 = FoldConstants(kFoldOneHigh, kFoldOneLow);
  const int first = static_cast<int>((count - 1) % 16) + 1;
  __m128i x = LoadBlock(data, first);
  data += first;
  count -= static_cast<std::size_t>(first);
  if (count >= 48) {
    __m128i a0 = x, a1 = LoadBlock(data), a2 = LoadBlock(data + 16), a3 = LoadBlock(data + 32);
    data += 48;
    count -= 48;
    const __m128i k4 = FoldConstants(kFoldFourHigh, kFoldFourLow);
    for (; count >= 64; data += 64, count -= 64) {
      a0 = FoldBlock(a0, k4, LoadBlock(data));
      a1 = FoldBlock(a1, k4, LoadBlock(data + 16));
      a2 = FoldBlock(a2, k4, LoadBlock(data + 32));
      a3 = FoldBlock(a3, k4, LoadBlock(data + 48));
    }
    // A0 * x^384 + A1 * x^256 + A2 * x^128 + A3, the three moves side by side.
    x = _mm_xor_si128(FoldBlock(a0, FoldConstants(kFoldThreeHigh, kFoldThreeLow), a3),
                      FoldBlock(a1, FoldConstants(kFoldTwoHigh, kFoldTwoLow), FoldBlock(a2, k1, _mm_setzero_si128())));
  }
  for (; count > 0; data += 16, count -= 16) x = FoldBlock(x, k1, LoadBlock(data));

  alignas(16) std::uint8_t folded[16];  // X as bytes, highest first
  _mm_store_si128(reinterpret_cast<__m128i*>(folded),
                  _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[16].data()))));
  return Crc16ByTable(folded, sizeof folded);
}

bool HasClmul() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return has;
}

#endif

}  // namespace

std::uint16_t ComputeCrc16(const std::uint8_t* data, std::size_t count) {
#if defined(__x86_64__)
  if (count > 16 && HasClmul()) return Crc16ByClmul(data, count);
#endif
  return Crc16ByTable(data, count);
}

std::string FormatString(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string result;
  if (needed < 0) {
    va_end(again);
    return result;
  }
  if (static_cast<std::size_t>(needed) < sizeof small) {
    result.assign(small, static_cast<std::size_t>(needed));
  } else {
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    result.assign(big.data(), static_cast<std::size_t>(needed));
  }
  va_end(again);
  return result;
}

std::string GetAsciiField(std::string reply, int index) {
  std::string result;
  int field = -1;
  for (char c : reply) {
    if (c == ' ') continue;
    if (c == ',' || c == ']') {
      ++field;
      continue;
    }
    if (c == '\r' || c == '\n' || c == '*') break;
    if (field == index) result.push_back(c);
  }
  return result;
}

bool DegreesToDms(double degrees, int* d, int* m, double* s) {
  if (!(degrees > -360.0 && degrees < 360.0)) return false;
  double magnitude = std::fabs(degrees);
  int wholeDegrees = static_cast<int>(magnitude);
  double fraction = magnitude - wholeDegrees;
  int minutes = static_cast<int>(fraction * 60.0);
  double seconds = (fraction - minutes / 60.0) * 3600.0;
  if (seconds > 59.999999) {
    seconds = 0.0;
    ++minutes;
    if (minutes == 60) {
      minutes = 0;
      ++wholeDegrees;
    }
  }
  *d = wholeDegrees;
  *m = minutes;
  *s = seconds;
  return true;
}

namespace {

// The magnitude of an angle counted in units of the last printed decimal of its smallest part
// (partsPerDegree of them make a degree); false for an angle or a precision the splits refuse.
// Below 360 degrees with eight decimals of a second the count is under 2^53, so it is exact.
bool CountPrintedUnits(double degrees, int decimals, long long partsPerDegree, long long* units, long long* unitsPerPart) {
  if (!(degrees > -360.0 && degrees < 360.0) || decimals < 0 || decimals > 8) return false;
  *unitsPerPart = 1;
  for (int i = 0; i < decimals; ++i) *unitsPerPart *= 10;
  *units = std::llround(std::fabs(degrees) * static_cast<double>(partsPerDegree * *unitsPerPart));
  return true;
}

}  // namespace

bool DegreesToDmsRounded(double degrees, int decimals, int* d, int* m, double* s) {
  long long units = 0, unitsPerSecond = 1;
  if (!CountPrintedUnits(degrees, decimals, 3600, &units, &unitsPerSecond)) return false;
  const long long unitsPerMinute = 60 * unitsPerSecond;
  const long long unitsPerDegree = 60 * unitsPerMinute;
  *d = static_cast<int>(units / unitsPerDegree);
  *m = static_cast<int>(units % unitsPerDegree / unitsPerMinute);
  *s = static_cast<double>(units % unitsPerMinute) / static_cast<double>(unitsPerSecond);
  return true;
}

bool DegreesToDmRounded(double degrees, int decimals, int* d, double* m) {
  long long units = 0, unitsPerMinute = 1;
  if (!CountPrintedUnits(degrees, decimals, 60, &units, &unitsPerMinute)) return false;
  const long long unitsPerDegree = 60 * unitsPerMinute;
  *d = static_cast<int>(units / unitsPerDegree);
  *m = static_cast<double>(units % unitsPerDegree) / static_cast<double>(unitsPerMinute);
  return true;
}

double DmsToDegrees(int d, int m, double s) { return d + std::abs(m) / 60.0 + std::fabs(s) / 3600.0; }

int StringToInt(const std::string& text) {
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
