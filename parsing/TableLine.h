#pragma once
// One line of a table built in memory and written at once. The numbers come out exactly as the
// printf conversions named beside each function write them in the "C" locale (the same digits and
// rounding), without printf's cost: the [PVT1B] table of a large log writes millions of values.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class TableLine {
 public:
  TableLine() { m_strText.reserve(1024); }

  void Clear() { m_strText.clear(); }
  // "%.<decimals>f"
  TableLine& Fixed(double value, int decimals);
  // "%.<decimals>e"
  TableLine& Scientific(double value, int decimals);
  // "%u"
  TableLine& Unsigned(std::uint64_t value);
  // "%d"
  TableLine& Signed(std::int64_t value);
  // "%0<width>x", or "%0<width>X" with upper; width 0 for "%x" / "%X"
  TableLine& Hex(std::uint64_t value, int width, bool upper);
  TableLine& Text(std::string_view text);
  TableLine& Tab() { m_strText.push_back('\t'); return *this; }

  const std::string& Str() const { return m_strText; }
  void WriteTo(std::FILE* out) const { std::fwrite(m_strText.data(), 1, m_strText.size(), out); }

 private:
  bool AppendFixedExactly(double value, int decimals);

  std::string m_strText;
};
