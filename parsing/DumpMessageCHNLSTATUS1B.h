#pragma once
// The flat [CHNLSTATUS1B] table: one row per channel of a tracked satellite, each row repeating
// the message's and the satellite's fields. Applies the run's PRN filter.

#include "messages/KivoCHNLSTATUS1B.h"
#include "parsing/DumpMessageHandler.h"
#include "parsing/PrnFilter.h"
#include "parsing/TableLine.h"

class DumpMessageCHNLSTATUS1B : public DumpMessageHandler {
 public:
  explicit DumpMessageCHNLSTATUS1B(const PrnFilter& prnFilter) : m_prnFilter(prnFilter) {}
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoCHNLSTATUS1B& msg);

 private:
  const PrnFilter& m_prnFilter;
  TableLine m_message;
  TableLine m_satellite;
  TableLine m_tail;
  TableLine m_line;
};
