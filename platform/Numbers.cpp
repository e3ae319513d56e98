/*
 * Converts numbers to and from text without consulting the locale, through std::to_chars and
 * std::from_chars. The parsers trim the text, drop one leading plus and accept it only if the
 * whole remainder is a number, so "12abc" fails. ParseInt narrows the result of ParseInt64.
 */
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <charconv>
#include <clocale>
#include <limits>
#include <system_error>

namespace {

// from_chars takes no '+'; a sign after '+' is not a number.
bool StripPlus(std::string_view& text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    return !text.empty() && text.front() != '-' && text.front() != '+';
  }
  return true;
}

}  // namespace

// Changes the whole process, so that C functions such as printf use "." as the decimal point.
void ForceClassicNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

std::string FormatDouble(double value, int decimals) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    decimals < 0 ? 0 : decimals);
  // The largest doubles take 309 digits before the point, so a very high decimal count can
  // overflow the buffer; the shortest form is returned then.
  if (result.ec != std::errc()) return FormatDouble(value);
  return std::string(buffer, result.ptr);
}

// Writes the shortest text that reads back as the same double, such as "0.1".
std::string FormatDouble(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimBlanks(text);
  if (!StripPlus(text) || text.empty()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

bool ParseDouble(std::string_view text, double& value) {
  const auto parsed = ParseDouble(text);
  // On failure the caller's value stays untouched.
  if (parsed) value = *parsed;
  return parsed.has_value();
}

std::optional<std::int64_t> ParseInt64(std::string_view text, int base) {
  text = TrimBlanks(text);
  if (!StripPlus(text) || text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // std::from_chars does not take the "0x" prefix. The sign is already off, so "-0x1F" in base 16
  // gives -31.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  // Catches a lone "-" and a second sign, as in "--5".
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive; that one magnitude is answered
    // directly because it cannot be negated as an int64.
    if (magnitude > maxPositive + 1) return std::nullopt;
    return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > maxPositive) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<int> ParseInt(std::string_view text, int base) {
  const auto parsed = ParseInt64(text, base);
  // Values outside the range of int are refused, not truncated.
  if (!parsed || *parsed < std::numeric_limits<int>::min() || *parsed > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*parsed);
}
