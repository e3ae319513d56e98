#pragma once
// One line of a table built in memory and written at once. The numbers come out exactly as the
// printf conversions named beside each function write them in the "C" locale (the same digits and
// rounding), without printf's cost: the tables of a large log write millions of values. The
// common cases are defined here, so that a row writer's constant number of decimals is folded
// into each of its numbers.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace tableline {

inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = {
    1ull,           10ull,           100ull,           1000ull,           10000ull,
    100000ull,      1000000ull,      10000000ull,      100000000ull,      1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};
// The same powers, each exact in double precision.
inline constexpr std::array<double, 20> kPowersOfTenDouble = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                              1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

[[gnu::always_inline]] inline void PutPair(char* at, unsigned pair) {
  at[0] = kDigitPairs[pair * 2];
  at[1] = kDigitPairs[pair * 2 + 1];
}

// Decimal digits of value, 1 to 20.
[[gnu::always_inline]] inline int DigitCount(std::uint64_t value) {
  // 1233 / 4096 is just above log10(2): from the bit count, floor(log10) or one more.
  const std::uint64_t v = value | 1;
  const int guess = (std::bit_width(v) * 1233) >> 12;
  return guess + 1 - (v < kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Writes the count lowest decimal digits of value (count at least the digits value has; zeros in
// front where it has fewer), ending just before end. Only stores: the bytes are never read back
// while still in flight. Below 10^8 the arithmetic is 32-bit, which is cheaper.
[[gnu::always_inline]] inline void WriteDigits(std::uint64_t value, int count, char* end) {
  for (; count > 8; count -= 8) {
    auto low = static_cast<std::uint32_t>(value % 100000000);
    value /= 100000000;
    for (int i = 0; i < 4; ++i) {
      end -= 2;
      PutPair(end, low % 100);
      low /= 100;
    }
  }
  auto rest = static_cast<std::uint32_t>(value);
  for (; count >= 2; count -= 2) {
    end -= 2;
    PutPair(end, rest % 100);
    rest /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + rest);
}

// The words of characters below are stored as they lie in memory, the lowest byte first.
static_assert(std::endian::native == std::endian::little);

// The eight decimal digits of value (below 10^8, zeros in front) as characters, the first in the
// lowest byte: each step splits every lane of the word in two, all lanes at once.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t value) {
  std::uint64_t v = value / 10000 | static_cast<std::uint64_t>(value % 10000) << 32;
  // Four-digit lanes into two-digit ones (x / 100 as x * 10486 >> 20, exact below 43699).
  std::uint64_t high = ((v * 10486) >> 20) & 0x0000007F0000007Full;
  v = high | (v - high * 100) << 16;
  // Two-digit lanes into digits (x / 10 as x * 103 >> 10, exact below 179).
  high = ((v * 103) >> 10) & 0x000F000F000F000Full;
  v = high | (v - high * 10) << 8;
  return v | 0x3030303030303030ull;
}

// The count (1 to 8) last of the eight characters of word, at at: eight bytes are stored, those
// past the count are left for the caller to write over.
[[gnu::always_inline]] inline void StoreLast(std::uint64_t word, int count, char* at) {
  word >>= (8 - count) * 8;
  std::memcpy(at, &word, sizeof word);
}

// The eight hexadecimal digits of value as characters, the first in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t EightHexDigits(std::uint32_t value, bool upper) {
  // Each nibble into a byte of its own, the least significant in the lowest byte, then reversed.
  std::uint64_t v = value;
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  v = (v | v << 8) & 0x00FF00FF00FF00FFull;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
  v = __builtin_bswap64(v);
  // Nibbles above 9 go past '9' to the letters.
  const std::uint64_t letters = ((v + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  return v + 0x3030303030303030ull + letters * (upper ? 'A' - '9' - 1 : 'a' - '9' - 1);
}

// |value| x 10^power rounded to a whole number, half to even on an exact tie, in exact arithmetic;
// false for infinities, NaNs and results beyond 64 bits.
bool ScaledDigitsExactly(std::uint64_t bits, int power, std::uint64_t& digits);

// |value| x 10^power rounded to a whole number, half to even on an exact tie as printf rounds,
// for 0 <= power <= 19. False for infinities, NaNs and results beyond 64 bits, which the general
// way formats.
[[gnu::always_inline]] inline bool ScaledDigits(std::uint64_t bits, int power, std::uint64_t& digits) {
  // The product in double precision is the exact one correctly rounded: unless it is a half
  // itself (then the exact one may lie on either side), it rounds to the same whole number.
  const double magnitude = std::bit_cast<double>(bits & ~(std::uint64_t{1} << 63));
  const double scaled = magnitude * kPowersOfTenDouble[static_cast<std::size_t>(power)];
  if (scaled < 0x1p52) {
    // Not negative: truncation is the floor, without a call to the library's.
    const auto whole = static_cast<std::int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    if (std::fabs(rest - 0.5) > scaled * 0x1p-52) {
      digits = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
      return true;
    }
  }
  return ScaledDigitsExactly(bits, power, digits);
}

// "%.<decimals>f" into out (with enough room); answers the end, or nullptr for the values left to
// std::to_chars.
[[gnu::always_inline]] inline char* FormatFixed(double value, int decimals, char* out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::uint64_t digits = 0;
  if (decimals < 0 || decimals > 9 || !ScaledDigits(bits, decimals, digits)) return nullptr;
  const std::uint64_t power = kPowersOfTen[static_cast<std::size_t>(decimals)];
  const std::uint64_t whole = digits / power;
  const std::uint64_t fraction = digits - whole * power;
  char* o = out;
  *o = '-';
  o += bits >> 63;
  const int wholeDigits = DigitCount(whole);
  if (wholeDigits <= 8) {
    StoreLast(EightDigits(static_cast<std::uint32_t>(whole)), wholeDigits, o);
  } else {
    WriteDigits(whole, wholeDigits, o + wholeDigits);
  }
  o += wholeDigits;
  if (decimals == 0) return o;
  *o++ = '.';
  if (decimals <= 8) {
    StoreLast(EightDigits(static_cast<std::uint32_t>(fraction)), decimals, o);
  } else {
    WriteDigits(fraction, decimals, o + decimals);
  }
  return o + decimals;
}

}  // namespace tableline

class TableLine {
 public:
  // Room a number may take: a double in fixed notation has at most 309 digits before the point.
  static constexpr std::size_t NUMBER_SPACE = 400;

  TableLine();

  void Clear() { m_nSize = 0; }
  // "%.<decimals>f"
  [[gnu::always_inline]] TableLine& Fixed(double value, int decimals) {
    char* at = Room(NUMBER_SPACE);
    char* end = tableline::FormatFixed(value, decimals, at);
    if (!end) end = FixedGenerally(value, decimals, at);
    m_nSize += static_cast<std::size_t>(end - at);
    return *this;
  }
  // "%.<decimals>e"
  TableLine& Scientific(double value, int decimals);
  // "%u"
  [[gnu::always_inline]] TableLine& Unsigned(std::uint64_t value) {
    const int count = tableline::DigitCount(value);
    char* at = Room(20);
    if (count <= 8) {
      tableline::StoreLast(tableline::EightDigits(static_cast<std::uint32_t>(value)), count, at);
    } else {
      tableline::WriteDigits(value, count, at + count);
    }
    m_nSize += static_cast<std::size_t>(count);
    return *this;
  }
  // "%d"
  TableLine& Signed(std::int64_t value);
  // "%0<width>x", or "%0<width>X" with upper; width 0 for "%x" / "%X" (width at most 32)
  [[gnu::always_inline]] TableLine& Hex(std::uint64_t value, int width, bool upper) {
    const int digits = (static_cast<int>(std::bit_width(value)) + 3) / 4;
    if (digits > 8 || width > 16) return HexGenerally(value, width, upper);
    const int count = std::max(std::max(digits, 1), width);
    char* at = Room(32);
    // Zeros in front of eight digits, then the digits wanted of those eight.
    std::memset(at, '0', 8);
    const int zeros = count > 8 ? count - 8 : 0;
    tableline::StoreLast(tableline::EightHexDigits(static_cast<std::uint32_t>(value), upper), count - zeros, at + zeros);
    m_nSize += static_cast<std::size_t>(count);
    return *this;
  }
  TableLine& Text(std::string_view text);
  TableLine& Tab() {
    *Room(1) = '\t';
    ++m_nSize;
    return *this;
  }

  std::string_view Str() const { return {m_pText.get(), m_nSize}; }
  void WriteTo(std::FILE* out) const { std::fwrite(m_pText.get(), 1, m_nSize, out); }

 private:
  // Room for count more characters at the end; answers where they go.
  char* Room(std::size_t count) {
    if (m_nSize + count > m_nCapacity) Grow(m_nSize + count);
    return m_pText.get() + m_nSize;
  }
  void Grow(std::size_t needed);
  static char* FixedGenerally(double value, int decimals, char* at);
  TableLine& HexGenerally(std::uint64_t value, int width, bool upper);

  std::unique_ptr<char[]> m_pText;
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;
};
