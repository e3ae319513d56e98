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
  for (int i = 0; i < msg.GetMeasCount(); ++i) {
    const MeasBlock* block = msg.GetMeasBlock(i);
    if (!m_prnFilter.PassesPrnFilter(block->GetPrn())) continue;
    std::fprintf(out, "%u\t%.4f\t%.4f\t%u\t", unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime,
                 unsigned{msg.GetTimeQuality()});
    std::fprintf(out, "%u\t%u\t%u\t%u\t%u\t%u\t%.2f\t%.2f\t%u\t%.4f\t%.4f\t%.4f\n", unsigned{block->IsPrValid()},
                 unsigned{block->IsCpValid()}, unsigned{block->IsDpValid()}, unsigned{block->GetChannel()},
                 unsigned{block->GetPrn()}, unsigned{block->GetMeasType()}, double{block->GetCostasRatio()},
                 double{block->GetCn0()}, unsigned{block->GetSlipCount()}, block->GetPseudorange(),
                 block->GetCarrierPhase(), block->GetDoppler());
    ++m_nLineCount;
  }
}
