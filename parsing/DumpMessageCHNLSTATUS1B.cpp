#include "parsing/DumpMessageCHNLSTATUS1B.h"

void DumpMessageCHNLSTATUS1B::WriteHeader(std::FILE* out) {
  m_prnFilter.WriteFilterLine(out);
  std::fprintf(out,
               "%%CHNLSTATUS1B:Week\tTimeSeconds\tTSec_dT\tTConf\tCoopTrk\tSatBitMask\tCvCN0\tCvState\tCvChnl\tNumBlk\tPRN\t"
               "SatType\tAzimuth\tElev\tCorrAge\tChBlk\tChNum\tP1Val\tCode\tChSt\tLoopBw\tChCN0\tCostas\tChTmo\tChMode\t"
               "ChAlloc\tChnlMM\tposStatus\tstartType\tAlmAvail\tVisCount\n");
}

bool DumpMessageCHNLSTATUS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoCHNLSTATUS1B>(in, [&](const CKivoCHNLSTATUS1B& msg) { WriteRow(out, msg); });
}

void DumpMessageCHNLSTATUS1B::WriteRow(std::FILE* out, const CKivoCHNLSTATUS1B& msg) {
  const double tow = msg.GetTimeOfWeekMs() / 1000.0;
  for (int i = 0; i < msg.GetSatBlockCount(); ++i) {
    const ChnlStatusSatBlock* sat = msg.GetSatBlock(i);
    if (!m_prnFilter.PassesPrnFilter(sat->GetPrn())) continue;
    for (int j = 0; j < sat->GetChnlBlockCount(); ++j) {
      const ChnlStatusChnlBlock* ch = sat->GetChnlBlock(j);
      std::fprintf(out, "%u\t%.4f\t%.4f\t%u\t%u\t%010x\t%u\t%u\t%u\t%u\t", unsigned{msg.GetWeek()}, tow, m_dDeltaTime,
                   unsigned{msg.GetTimeQuality()}, unsigned{msg.GetCoopTrk()}, msg.GetSatBitMask(),
                   unsigned{msg.GetCvCn0()} / 4u, unsigned{msg.GetCvState()}, msg.GetCvChannel(),
                   unsigned{msg.GetSatBlockCount()});
      std::fprintf(out, "%u\t%u\t%u\t%u\t%u\t%u\t", unsigned{sat->GetPrn()}, unsigned{sat->GetSatType()},
                   unsigned{sat->GetAzimuth()}, unsigned{sat->GetElevation()}, unsigned{sat->GetCorrAge()},
                   unsigned{sat->GetChnlBlockCount()});
      std::fprintf(out, "%u\t%d\t%u\t%u\t%u\t%.2f\t%.2f\t%u\t%u\t%u\t%u\t", unsigned{ch->GetChannelNumber()},
                   (ch->GetCode() >> 7) & 1, ch->GetCode() & 0x7Fu, unsigned{ch->GetChannelState()},
                   unsigned{ch->GetLoopBandwidth()}, ch->GetCn0() / 4.0, ch->GetCostas() / 100.0,
                   unsigned{ch->GetTimeout()}, unsigned{ch->GetChannelMode()}, unsigned{ch->GetAllocation()},
                   unsigned{ch->GetChnlMM()});
      std::fprintf(out, "%u\t%u\t%u\t%u\n", unsigned{msg.GetPosStatus()}, unsigned{msg.GetStartType()},
                   unsigned{msg.GetAlmAvail()}, unsigned{msg.GetVisCount()});
      ++m_nLineCount;
    }
  }
}
