#pragma once
// Finds the bracketed name of one message kind followed by its header in raw blocks of a log,
// without decoding: counts the matches and keeps the GPS week and time of week of the first and
// the last. A match cut by a block boundary is completed with the next block; the body of a
// match is skipped, also across blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TimeSpanScan {
 public:
  // name: the message name without brackets, such as "PVT1B".
  explicit TimeSpanScan(std::string name);

  void Feed(const std::uint8_t* data, std::size_t size);

  unsigned GetCount() const { return m_nCount; }
  std::uint16_t GetFirstWeek() const { return m_wFirstWeek; }
  std::uint32_t GetFirstTime() const { return m_dwFirstTime; }
  std::uint16_t GetLastWeek() const { return m_wLastWeek; }
  std::uint32_t GetLastTime() const { return m_dwLastTime; }
  // The list's cells: "%04u : %08u" of the first and of the last match, "%u" of the count.
  std::string FormatFirst() const;
  std::string FormatLast() const;
  std::string FormatCount() const;

 private:
  // Scans data; answers where a match that does not fit starts (size when none is pending).
  std::size_t Scan(const std::uint8_t* data, std::size_t size);

  std::string m_strName;
  std::vector<std::uint8_t> m_aTail;  // the start of a match that the last block cut
  std::size_t m_nSkip = 0;            // body bytes of the last match still to pass over
  unsigned m_nCount = 0;
  std::uint16_t m_wFirstWeek = 0;
  std::uint32_t m_dwFirstTime = 0;
  std::uint16_t m_wLastWeek = 0;
  std::uint32_t m_dwLastTime = 0;
};
