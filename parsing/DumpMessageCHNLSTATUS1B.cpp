/*
 * Flattens each channel status message into one row per channel. WriteRow renders the fields
 * common to the message and to each satellite once into their own buffers, then joins these texts
 * around the channel's fields. The buffers are members reused from message to message, so each is
 * cleared before it is filled.
 */
#include "parsing/DumpMessageCHNLSTATUS1B.h"

void DumpMessageCHNLSTATUS1B::WriteHeader(std::FILE* out) {
  // The filter line comes before the column titles.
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
  // The message's leading and trailing columns, and each satellite's, the same in each of their rows.
  m_message.Clear();
  m_message.Unsigned(msg.GetWeek()).Tab().Fixed(msg.GetTimeOfWeekMs() / 1000.0, 4).Tab().Fixed(m_dDeltaTime, 4).Tab();
  m_message.Unsigned(msg.GetTimeQuality()).Tab().Unsigned(msg.GetCoopTrk()).Tab().Hex(msg.GetSatBitMask(), 10, false).Tab();
  // The division is in whole numbers, so 163 gives 40; the channel's own C/N0 below keeps its
  // quarters, 163 giving 40.75.
  m_message.Unsigned(msg.GetCvCn0() / 4u).Tab().Unsigned(msg.GetCvState()).Tab().Unsigned(msg.GetCvChannel()).Tab();
  // This is the message's full block count, taken before the PRN filter drops any satellite.
  m_message.Unsigned(msg.GetSatBlockCount()).Tab();
  m_tail.Clear();
  m_tail.Unsigned(msg.GetPosStatus()).Tab().Unsigned(msg.GetStartType()).Tab().Unsigned(msg.GetAlmAvail()).Tab();
  m_tail.Unsigned(msg.GetVisCount()).Text("\n");
  TableLine& line = m_line;
  line.Clear();
  for (int i = 0; i < msg.GetSatBlockCount(); ++i) {
    const ChnlStatusSatBlock* sat = msg.GetSatBlock(i);
    if (!m_prnFilter.PassesPrnFilter(sat->GetPrn())) continue;
    m_satellite.Clear();
    m_satellite.Unsigned(sat->GetPrn()).Tab().Unsigned(sat->GetSatType()).Tab().Unsigned(sat->GetAzimuth()).Tab();
    m_satellite.Unsigned(sat->GetElevation()).Tab().Unsigned(sat->GetCorrAge()).Tab().Unsigned(sat->GetChnlBlockCount()).Tab();
    for (int j = 0; j < sat->GetChnlBlockCount(); ++j) {
      const ChnlStatusChnlBlock* ch = sat->GetChnlBlock(j);
      line.Text(m_message.Str()).Text(m_satellite.Str());
      // The code byte is split in two: 0x85 gives 1 from its top bit and 5 from the lower seven.
      line.Unsigned(ch->GetChannelNumber()).Tab().Signed((ch->GetCode() >> 7) & 1).Tab().Unsigned(ch->GetCode() & 0x7Fu).Tab();
      line.Unsigned(ch->GetChannelState()).Tab().Unsigned(ch->GetLoopBandwidth()).Tab().Fixed(ch->GetCn0() / 4.0, 2).Tab();
      line.Fixed(ch->GetCostas() / 100.0, 2).Tab().Unsigned(ch->GetTimeout()).Tab().Unsigned(ch->GetChannelMode()).Tab();
      line.Unsigned(ch->GetAllocation()).Tab().Unsigned(ch->GetChnlMM()).Tab().Text(m_tail.Str());
      ++m_nLineCount;
    }
  }
  // The rows gathered above, each ended by the newline in m_tail, go out in one call.
  line.WriteTo(out);
}
