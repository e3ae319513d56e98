/*
 * Prints one row per measurement block of a log message. The base class reads and time-filters the
 * message, then WriteRow builds the shared time columns once and puts them before each block the
 * PRN filter lets through. The filter is held by reference, so it must outlive the dumper.
 */
#include "parsing/DumpMessageMEAS1B.h"

void DumpMessageMEAS1B::WriteHeader(std::FILE* out) {
  m_prnFilter.WriteFilterLine(out);
  std::fprintf(out, "%%MEAS1B: Week\tTimeSec\tTimeSec_dT\tTimeConfidence\t");
  std::fprintf(out, "prValid\tcpValid\tdpValid\t");
  std::fprintf(out, "Channel\tPRN\tMeas Type\tCostas Ratio\tCN0\tSlip Count\tPseudorange\tCarrier Phase\tDoppler\n");
}

bool DumpMessageMEAS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoMEAS1B>(in, [&](const CKivoMEAS1B& msg) { WriteRow(out, msg); });
}

void DumpMessageMEAS1B::WriteRow(std::FILE* out, const CKivoMEAS1B& msg) {
  // The message's columns, the same in each of its rows.
  m_time.Clear();
  // m_dDeltaTime was set by PassesTimeFilter just before this call, so the row must be written
  // after that check.
  m_time.Unsigned(msg.GetWeek()).Tab().Fixed(msg.GetTimeOfWeekMs() / 1000.0, 4).Tab().Fixed(m_dDeltaTime, 4).Tab();
  m_time.Unsigned(msg.GetTimeQuality()).Tab();
  TableLine& line = m_line;
  line.Clear();
  for (int i = 0; i < msg.GetMeasCount(); ++i) {
    const MeasBlock* block = msg.GetMeasBlock(i);
    // A rejected block adds neither text nor a line count.
    if (!m_prnFilter.PassesPrnFilter(block->GetPrn())) continue;
    line.Text(m_time.Str());
    line.Unsigned(block->IsPrValid()).Tab().Unsigned(block->IsCpValid()).Tab().Unsigned(block->IsDpValid()).Tab();
    line.Unsigned(block->GetChannel()).Tab().Unsigned(block->GetPrn()).Tab().Unsigned(block->GetMeasType()).Tab();
    line.Fixed(block->GetCostasRatio(), 2).Tab().Fixed(block->GetCn0(), 2).Tab().Unsigned(block->GetSlipCount()).Tab();
    line.Fixed(block->GetPseudorange(), 4).Tab().Fixed(block->GetCarrierPhase(), 4).Tab().Fixed(block->GetDoppler(), 4).Text("\n");
    ++m_nLineCount;
  }
  line.WriteTo(out);
}
