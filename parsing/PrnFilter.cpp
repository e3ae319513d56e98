/*
 * Sorts the list after each insertion, which the binary search in PassesPrnFilter relies on. An
 * empty list passes every PRN rather than none, and WriteFilterLine then leaves the table without
 * a filter line.
 */
#include "parsing/PrnFilter.h"

#include <algorithm>
#include <cstdio>

void PrnFilter::AddPrnToFilter(int prn) {
  m_aPrns.push_back(prn);
  std::sort(m_aPrns.begin(), m_aPrns.end());
}

std::string PrnFilter::FormatPrnFilter() const {
  std::string text;
  for (std::size_t i = 0; i < m_aPrns.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(m_aPrns[i]);
  }
  return text;
}

bool PrnFilter::PassesPrnFilter(int prn) const {
  return m_aPrns.empty() || std::binary_search(m_aPrns.begin(), m_aPrns.end(), prn);
}

void PrnFilter::WriteFilterLine(std::FILE* out) const {
  if (IsPrnFilterActive()) std::fprintf(out, "The following PRNs are filtered: %s\n", FormatPrnFilter().c_str());
}
