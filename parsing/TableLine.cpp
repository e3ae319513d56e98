/*
 * Holds the slower paths of the line builder: exact rounding, scientific notation, wide
 * hexadecimal and buffer growth. An append asks Room for space, writes at the pointer it gets and
 * then advances m_nSize, so that pointer is good only until the next Room call. Scientific tries
 * FormatScientific6, which scales through ScaledDigits and may reach ScaledDigitsExactly; a null
 * answer sends the value to std::to_chars.
 */
#include "parsing/TableLine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kInitialCapacity = 4096;

}  // namespace

bool tableline::ScaledDigitsExactly(std::uint64_t bits, int power, std::uint64_t& digits) {
  // value = m x 2^e (m below 2^53), so the product is m x 10^power (at most 117 bits) shifted by e.
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0x7FF) return false;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  // Subnormals have no hidden bit and share the exponent of biased value 1.
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  const unsigned __int128 exact = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[static_cast<std::size_t>(power)];
  if (exponent >= 0) {
    // Refuses a product that would lose bits above the 64th; testing the exponent first keeps the
    // shift count between 1 and 64.
    if (exponent >= 64 || (exact >> (64 - exponent)) != 0) return false;
    digits = static_cast<std::uint64_t>(exact << exponent);
    return true;
  }
  const int shift = -exponent;
  // The product is below 2^117, so the quotient here is under 1/8; leaving early also keeps the
  // shifts below the 128-bit width.
  if (shift >= 120) {
    digits = 0;  // below half of the last place
    return true;
  }
  unsigned __int128 q = exact >> shift;
  const unsigned __int128 rest = exact & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  // On a tie only an odd quotient goes up: 2.5 gives 2, 3.5 gives 4.
  if (rest > half || (rest == half && (q & 1))) ++q;
  if (q >> 64) return false;
  digits = static_cast<std::uint64_t>(q);
  return true;
}

namespace {

using tableline::EightDigits;
using tableline::PutPair;
using tableline::ScaledDigits;

// "%.6e" into out; answers the end, or nullptr for the values left to std::to_chars.
char* FormatScientific6(double value, char* out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto magnitude = bits & ~(std::uint64_t{1} << 63);
  int exponent10 = 0;
  std::uint64_t digits = 0;
  if (magnitude != 0) {
    const int biased = static_cast<int>(magnitude >> 52);
    if (biased == 0 || biased == 0x7FF) return nullptr;
    // The decimal exponent from the binary one is right or one too small; the digits tell which.
    const int exponent2 = biased - 1023;
    // For 1000 the binary exponent 9 gives 2; scaling by 10^4 yields 10000000, one digit too many,
    // so the second pass uses exponent 3 and gets 1000000, written "1.000000e+03".
    exponent10 = (exponent2 * 78913) >> 18;  // floor(exponent2 x log10(2)), or one below
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int power = 6 - exponent10;
      // The table of powers limits this path to decimal exponents from -13 to 6.
      if (power < 0 || power > 19 || !ScaledDigits(magnitude, power, digits)) return nullptr;
      if (digits < 10000000) break;
      ++exponent10;
    }
    if (digits >= 10000000 || digits < 1000000) return nullptr;
  }
  char* o = out;
  *o = '-';
  // The minus is kept only when the sign bit moves the pointer past it; otherwise the first digit
  // overwrites it. Negative zero keeps its sign.
  o += bits >> 63;
  // "0d.dddddd" of the seven digits, its first two characters then made "d."
  const std::uint64_t eight = EightDigits(static_cast<std::uint32_t>(digits));
  std::memcpy(o, &eight, sizeof eight);
  // Digits 1234567 arrive as "01234567" and leave as "1.234567".
  o[0] = o[1];
  o[1] = '.';
  o[8] = 'e';
  o[9] = exponent10 < 0 ? '-' : '+';
  const int e = exponent10 < 0 ? -exponent10 : exponent10;
  if (e >= 100) {
    o[10] = static_cast<char>('0' + e / 100);
    PutPair(o + 11, static_cast<unsigned>(e % 100));
    return o + 13;
  }
  PutPair(o + 10, static_cast<unsigned>(e));
  return o + 12;
}

}  // namespace

TableLine::TableLine() : m_pText(std::make_unique<char[]>(kInitialCapacity)), m_nCapacity(kInitialCapacity) {}

// At least doubles the capacity, so repeated appends rarely copy. Views from Str() taken earlier
// dangle afterwards.
void TableLine::Grow(std::size_t needed) {
  const std::size_t capacity = std::max(needed, 2 * m_nCapacity);
  auto text = std::make_unique<char[]>(capacity);
  std::memcpy(text.get(), m_pText.get(), m_nSize);
  m_pText = std::move(text);
  m_nCapacity = capacity;
}

char* TableLine::FixedGenerally(double value, int decimals, char* at) {
  return std::to_chars(at, at + NUMBER_SPACE, value, std::chars_format::fixed, decimals).ptr;
}

TableLine& TableLine::Scientific(double value, int decimals) {
  char* at = Room(NUMBER_SPACE);
  char* end = decimals == 6 ? FormatScientific6(value, at) : nullptr;
  if (!end) end = std::to_chars(at, at + NUMBER_SPACE, value, std::chars_format::scientific, decimals).ptr;
  m_nSize += static_cast<std::size_t>(end - at);
  return *this;
}

TableLine& TableLine::Signed(std::int64_t value) {
  if (value >= 0) return Unsigned(static_cast<std::uint64_t>(value));
  *Room(1) = '-';
  ++m_nSize;
  // Negating in unsigned arithmetic also covers the lowest int64 value, whose positive counterpart
  // does not fit the signed type.
  return Unsigned(0 - static_cast<std::uint64_t>(value));
}

TableLine& TableLine::HexGenerally(std::uint64_t value, int width, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // One digit per four bits, rounded up: 0x1FF has 9 bits and takes 3. Zero still takes one, and
  // the cap of 32 matches the room requested.
  const int count = std::min(std::max((static_cast<int>(std::bit_width(value)) + 3) / 4, std::max(width, 1)), 32);
  char* end = Room(32) + count;
  for (int i = 0; i < count; ++i) {
    *--end = digits[value & 0xF];
    value >>= 4;
  }
  m_nSize += static_cast<std::size_t>(count);
  return *this;
}

TableLine& TableLine::Text(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  m_nSize += text.size();
  return *this;
}
