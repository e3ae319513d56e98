#pragma once
// The PRN list of a Data Parsing run: the PRNs that the channel-status and measurement tables
// keep. Empty means no filter. Filled on the GUI thread before a run, only read during it.

#include <cstdio>
#include <string>
#include <vector>

class PrnFilter {
 public:
  void ClearPrnFilter() { m_aPrns.clear(); }
  // Appends prn and keeps the list sorted ascending (duplicates kept).
  void AddPrnToFilter(int prn);
  bool IsPrnFilterActive() const { return !m_aPrns.empty(); }
  // Every PRN in ascending order, joined by ", ".
  std::string FormatPrnFilter() const;
  bool PassesPrnFilter(int prn) const;
  // "The following PRNs are filtered: " and the list, as the first line of a filtered table;
  // nothing when the filter is empty.
  void WriteFilterLine(std::FILE* out) const;

 private:
  std::vector<int> m_aPrns;
};
