/*
 * Writes the two correction service tables, one class for each message type. In both, ProcessNext
 * passes the decoded message to WriteRow, which prints tab-separated fields in title order and
 * counts each line. The secs_dt column comes from m_dDeltaTime, which the base class keeps.
 */
#include "parsing/DumpMessageCorvanta.h"

void DumpMessageCVSATLIST1B::WriteHeader(std::FILE* out) {
  std::fprintf(out, "%%CVSATLIST1B:week\tgps_secs\tsecs_dt\tt_qual\tsatid\tlong\tlook\tmode\n");
}

bool DumpMessageCVSATLIST1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoCVSATLIST1B>(in, [&](const CKivoCVSATLIST1B& msg) { WriteRow(out, msg); });
}

void DumpMessageCVSATLIST1B::WriteRow(std::FILE* out, const CKivoCVSATLIST1B& msg) {
  // The message's time fields are repeated in front of each satellite; an empty list writes
  // nothing.
  for (int i = 0; i < msg.GetSatBlockCount(); ++i) {
    const CvSatBlock block = *msg.GetSatBlock(i);
    std::fprintf(out, "%u\t%.4f\t%.4f\t%u\t", unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime,
                 unsigned{msg.GetTimeQuality()});
    // The mode is printed in hexadecimal without a prefix, so 10 appears as A.
    std::fprintf(out, "%d\t%7.2lf\t%4d\t%X\n", int{block.GetSatId()}, block.GetLongitude(), int{block.GetLook()},
                 unsigned{block.GetMode()});
    ++m_nLineCount;
  }
}

void DumpMessageCVSTATUS1B::WriteHeader(std::FILE* out) {
  std::fprintf(out, "%%CVSTATUS1B:week\tgps_secs\tsecs_dt\tch\tbeam\tsignsts\tstrngth\tagc\tgood\tidle\tresync\tfreq_off\tch_step\n");
}

bool DumpMessageCVSTATUS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoCVSTATUS1B>(in, [&](const CKivoCVSTATUS1B& msg) { WriteRow(out, msg); });
}

void DumpMessageCVSTATUS1B::WriteRow(std::FILE* out, const CKivoCVSTATUS1B& msg) {
  // A channel field of 0 counts as not given, and the detail field takes its place.
  const std::uint32_t channel = msg.GetChannel() != 0 ? msg.GetChannel() : msg.GetChannelDetail();
  // Signal strength is held in quarter units: 50 prints as 12.50.
  std::fprintf(out, "%u\t%.4f\t%.4f\t%d\t%d\t%d\t%.2lf\t%.2lf\t%.2lf\t%.2lf\t%d\t%.2lf\t%d\n", unsigned{msg.GetWeek()},
               msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime, static_cast<int>(channel), int{msg.GetBeam()},
               int{msg.GetSignalStatus()}, msg.GetSignalStrength() / 4.0, double{msg.GetAgc()}, double{msg.GetGood()},
               double{msg.GetIdle()}, static_cast<int>(msg.GetResync()), double{msg.GetFrequencyOffset()},
               static_cast<int>(msg.GetChannelStep()));
  ++m_nLineCount;
}
