#pragma once
// One line of a table built in memory and written at once. The numbers come out exactly as the
// printf conversions named beside each function write them in the "C" locale (the same digits and
// rounding), without printf's cost: the tables of a large log write millions of values. The
// common cases are defined here, so that a row writer's constant number of decimals is folded
// into each of its numbers.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
    const double whole = std::floor(scaled);
    const double rest = scaled - whole;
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
  WriteDigits(whole, wholeDigits, o + wholeDigits);
  o += wholeDigits;
  if (decimals == 0) return o;
  *o++ = '.';
  WriteDigits(fraction, decimals, o + decimals);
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
    tableline::WriteDigits(value, count, Room(20) + count);
    m_nSize += static_cast<std::size_t>(count);
    return *this;
  }
  // "%d"
  TableLine& Signed(std::int64_t value);
  // "%0<width>x", or "%0<width>X" with upper; width 0 for "%x" / "%X" (width at most 32)
  TableLine& Hex(std::uint64_t value, int width, bool upper);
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

  std::unique_ptr<char[]> m_pText;
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;
};
