#include "parsing/TableLine.h"

#include <charconv>
#include <cmath>

namespace {

// A double in fixed notation takes at most 309 digits before the point. Infinities and NaNs come
// out as "inf" and "nan" with their sign, as printf writes them.
constexpr std::size_t kNumberSpace = 400;

}  // namespace

TableLine& TableLine::Fixed(double value, int decimals) {
  if (!AppendFixedExactly(value, decimals)) {
    char text[kNumberSpace];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    m_strText.append(text, result.ptr);
  }
  return *this;
}

// value = mantissa x 2^exponent exactly, so value x 10^decimals is mantissa x 10^decimals (at most
// 53 + 30 bits) shifted by the exponent: whole-number arithmetic gives the digits, rounded half to
// even on an exact tie as printf rounds. Values of 2^53 and more, infinities and NaNs take the
// general way.
bool TableLine::AppendFixedExactly(double value, int decimals) {
  if (decimals < 0 || decimals > 9 || !std::isfinite(value) || std::fabs(value) >= 9007199254740992.0) return false;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // value = fraction x 2^exponent
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  unsigned __int128 scaled = mantissa;
  for (int i = 0; i < decimals; ++i) scaled *= 10;
  unsigned __int128 digits = 0;
  if (exponent >= 0) {
    digits = scaled << exponent;
  } else if (-exponent < 127) {
    const int shift = -exponent;
    digits = scaled >> shift;
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1))) ++digits;
  }
  char text[64];
  char* p = text + sizeof text;
  int written = 0;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(digits % 10));
    digits /= 10;
    if (++written == decimals) *--p = '.';
  } while (digits != 0 || written <= decimals);
  if (std::signbit(value)) *--p = '-';
  m_strText.append(p, text + sizeof text);
  return true;
}

TableLine& TableLine::Scientific(double value, int decimals) {
  char text[kNumberSpace];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals);
  m_strText.append(text, result.ptr);
  return *this;
}

TableLine& TableLine::Unsigned(std::uint64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  m_strText.append(text, result.ptr);
  return *this;
}

TableLine& TableLine::Signed(std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  m_strText.append(text, result.ptr);
  return *this;
}

TableLine& TableLine::Hex(std::uint64_t value, int width, bool upper) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value, 16);
  const auto digits = static_cast<int>(result.ptr - text);
  if (width > digits) m_strText.append(static_cast<std::size_t>(width - digits), '0');
  for (const char* p = text; p != result.ptr; ++p) {
    m_strText.push_back(upper && *p >= 'a' && *p <= 'f' ? static_cast<char>(*p - 'a' + 'A') : *p);
  }
  return *this;
}

TableLine& TableLine::Text(std::string_view text) {
  m_strText.append(text);
  return *this;
}
