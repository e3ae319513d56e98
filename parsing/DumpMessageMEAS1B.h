#pragma once
// The [MEAS1B] table: one row per measurement block, each repeating the message's time. Applies
// the run's PRN filter.

#include "messages/KivoMEAS1B.h"
#include "parsing/DumpMessageHandler.h"
#include "parsing/PrnFilter.h"
#include "parsing/TableLine.h"

class DumpMessageMEAS1B : public DumpMessageHandler {
 public:
  explicit DumpMessageMEAS1B(const PrnFilter& prnFilter) : m_prnFilter(prnFilter) {}
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoMEAS1B& msg);

 private:
  const PrnFilter& m_prnFilter;
  TableLine m_time;
  TableLine m_line;
};
