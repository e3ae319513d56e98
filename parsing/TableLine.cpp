#include "parsing/TableLine.h"

#include <charconv>

namespace {

// A double in fixed notation takes at most 309 digits before the point. Infinities and NaNs come
// out as "inf" and "nan" with their sign, as printf writes them.
constexpr std::size_t kNumberSpace = 400;

}  // namespace

TableLine& TableLine::Fixed(double value, int decimals) {
  char text[kNumberSpace];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  m_strText.append(text, result.ptr);
  return *this;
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
