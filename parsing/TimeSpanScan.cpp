#include "parsing/TimeSpanScan.h"

#include <cstdio>
#include <cstring>

TimeSpanScan::TimeSpanScan(std::string name) : m_strName(std::move(name)) {}

void TimeSpanScan::Feed(const std::uint8_t* data, std::size_t size) {
  if (m_aTail.empty()) {
    const std::size_t pending = Scan(data, size);
    m_aTail.assign(data + pending, data + size);
    return;
  }
  std::vector<std::uint8_t> joined = std::move(m_aTail);
  joined.insert(joined.end(), data, data + size);
  const std::size_t pending = Scan(joined.data(), joined.size());
  m_aTail.assign(joined.begin() + static_cast<std::ptrdiff_t>(pending), joined.end());
}

std::size_t TimeSpanScan::Scan(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  const std::size_t skip = m_nSkip < size ? m_nSkip : size;
  pos += skip;
  m_nSkip -= skip;
  // '[', the name, ']', then length, week and time of week.
  const std::size_t nameLength = m_strName.size();
  const std::size_t matchSize = 1 + nameLength + 1 + 8;
  while (pos < size) {
    const void* found = std::memchr(data + pos, '[', size - pos);
    if (!found) return size;
    const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
    if (size - at < matchSize) return at;
    if (std::memcmp(data + at + 1, m_strName.data(), nameLength) != 0 || data[at + 1 + nameLength] != ']') {
      // Not this name: the search goes on with the next byte, which may itself start the name.
      pos = at + 1;
      continue;
    }
    const std::size_t lengthAt = at + 2 + nameLength;
    const std::uint8_t* h = data + lengthAt;
    const std::size_t length = h[0] | (h[1] << 8);
    const auto week = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
    const std::uint32_t time = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint32_t>(h[7]) << 24);
    ++m_nCount;
    m_wLastWeek = week;
    m_dwLastTime = time;
    // While the matches carry week 0, each one replaces the first values.
    if (m_wFirstWeek == 0) {
      m_wFirstWeek = week;
      m_dwFirstTime = time;
    }
    // The walk resumes after the body; bytes inside it are not examined.
    const std::size_t next = lengthAt + length;
    if (next > size) {
      m_nSkip = next - size;
      return size;
    }
    pos = next;
  }
  return size;
}

std::string TimeSpanScan::FormatFirst() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04u : %08u", unsigned{m_wFirstWeek}, m_dwFirstTime);
  return text;
}

std::string TimeSpanScan::FormatLast() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04u : %08u", unsigned{m_wLastWeek}, m_dwLastTime);
  return text;
}

std::string TimeSpanScan::FormatCount() const { return std::to_string(m_nCount); }
