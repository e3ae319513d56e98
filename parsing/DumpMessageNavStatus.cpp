/*
 * Prints two tables of satellite navigation status, one from code and one from phase solutions.
 * Both work alike: the base class reads and time-filters a message, then WriteRow prints an epoch
 * line and below it a line for each satellite block. Satellite lines begin with a run of tabs that
 * skips the epoch columns, so header, epoch format and tab run must be kept in step.
 */
#include "parsing/DumpMessageNavStatus.h"

// The names up to NumSats belong to the epoch line, those from PRN on to the satellite lines.
void DumpMessageCODENAVSTATUS1B::WriteHeader(std::FILE* out) {
  std::fprintf(out,
               "%%CODENAVSTATUS1B: gps_week\tgps_secs\ttime_quality\tLatitude\tLongitude\tHeight\tStatusByte\tDGPSMode\t"
               "GPSUsed\tGPSCorrSet\tGLNUsed\tGLNCorrSet\tWASUsed\tWASCorrSet\tNumSats\tPRN\tSatType\tSatStatus\tAzimuth\t"
               "Elevation\tMeasUncertainty\tPrefitResid\tPostfitResid\tSmoothCount\tSmoothCorr\tIonoCorr\tDGPSCorr\t"
               "DGPSAge\n");
}

bool DumpMessageCODENAVSTATUS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoCODENAVSTATUS1B>(in, [&](const CKivoCODENAVSTATUS1B& msg) { WriteRow(out, msg); });
}

// A message with 8 satellites gives 9 lines and raises m_nLineCount by 9; one with no satellites
// still gives its epoch line.
void DumpMessageCODENAVSTATUS1B::WriteRow(std::FILE* out, const CKivoCODENAVSTATUS1B& msg) {
  // %010X pads with zeros to ten hexadecimal digits, so 0x1F prints as 000000001F. It reads an
  // unsigned int, and the satellite sets are passed without a conversion, so their getters must
  // keep that width.
  std::fprintf(out, "%u\t%.3f\t%u\t%.5f\t%.5f\t%.2f\t%d\t%d\t%010X\t%010X\t%010X\t%010X\t%010X\t%010X\t%d\n",
               unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, unsigned{msg.GetTimeQuality()}, msg.GetLatitude(),
               msg.GetLongitude(), msg.GetHeight(), int{msg.GetStatusByte()}, int{msg.GetDgpsMode()}, msg.GetGpsUsed(),
               msg.GetGpsCorrSet(), msg.GetGlnUsed(), msg.GetGlnCorrSet(), msg.GetWasUsed(), msg.GetWasCorrSet(),
               int{msg.GetNumSats()});
  ++m_nLineCount;
  // The bound is the same count printed in the last epoch column, so a reader can tell from it how
  // many satellite lines follow.
  for (int n = 0; n < msg.GetNumSats(); ++n) {
    const CCodeNavSatStatus* sat = msg.GetSatBlock(n);
    // One tab stands for each of the 15 epoch columns, which puts the PRN under its own heading. A
    // new epoch column needs one more tab here.
    std::fprintf(out, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t%u\t%d\t%X\t%u\t%u\t%.2f\t%.2f\t%.2f\t%d\t%.2f\t%.2f\t%.2f\t%.2f\n",
                 unsigned{sat->GetPrn()}, int{sat->GetSatType()}, sat->GetSatStatus(), unsigned{sat->GetAzimuth()},
                 unsigned{sat->GetElevation()}, double{sat->GetMeasUncertainty()}, double{sat->GetPrefitResid()},
                 double{sat->GetPostfitResid()}, int{sat->GetSmoothCount()}, double{sat->GetSmoothCorr()},
                 double{sat->GetIonoCorr()}, double{sat->GetDgpsCorr()}, double{sat->GetDgpsAge()});
    ++m_nLineCount;
  }
}

// The epoch part ends at NumSatBlocks, the 27th name; the remaining names describe the satellite
// lines.
void DumpMessagePHASENAVSTATUS1B::WriteHeader(std::FILE* out) {
  std::fprintf(out,
               "%%PHASENAVSTATUS1B: gps_week\tgps_secs\ttime_quality\tLatitude\tLongitude\tHeight\tRMS_N\tRMS_E\tRMS_U\t"
               "FilterTime\tAmbProcCount\tCodeUsedNum\tPhaseUsedNum\tRoveUsedNum\tErrorCode\tKFState\tMinAge\tGPSAmbSet\t"
               "GLNAmbSet\tWASAmbSet\tFormalScale\tTropo\tTropoSigma\tQuickStartMode\tStartStatus\tQRXDelayTime\t"
               "NumSatBlocks\tPRN\tsatType\tSatStatus\tAzimuth\tElev\tRCCode\tRCPhase\tAmb\tAmbSigma\tDGPSCorr\tIonoCorr\t"
               "CorrAge\n");
}

bool DumpMessagePHASENAVSTATUS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoPHASENAVSTATUS1B>(in, [&](const CKivoPHASENAVSTATUS1B& msg) { WriteRow(out, msg); });
}

void DumpMessagePHASENAVSTATUS1B::WriteRow(std::FILE* out, const CKivoPHASENAVSTATUS1B& msg) {
  // The epoch line is printed in two calls. This one ends in a tab and not a newline, because the
  // next call carries on the same line with column 18.
  std::fprintf(out, "%u\t%.4f\t%u\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t%d\t%d\t%d\t%u\t%u\t%u\t%u\t",
               unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, unsigned{msg.GetTimeQuality()}, msg.GetLatitude(),
               msg.GetLongitude(), msg.GetHeight(), double{msg.GetRmsN()}, double{msg.GetRmsE()}, double{msg.GetRmsU()},
               int{msg.GetFilterTime()}, int{msg.GetAmbProcCount()}, int{msg.GetCodeUsedNum()}, int{msg.GetPhaseUsedNum()},
               unsigned{msg.GetRoveUsedNum()}, unsigned{msg.GetErrorCode()}, unsigned{msg.GetKfState()},
               unsigned{msg.GetMinAge()});
  // These sets are printed without padding, unlike those of the code table: 0x1F appears here as
  // 1F.
  std::fprintf(out, "%X\t%X\t%X\t%.2f\t%.2f\t%.2f\t%u\t%u\t%u\t%u\n", msg.GetGpsAmbSet(), msg.GetGlnAmbSet(),
               msg.GetWasAmbSet(), double{msg.GetFormalScale()}, double{msg.GetTropo()}, double{msg.GetTropoSigma()},
               unsigned{msg.GetQuickStartMode()}, unsigned{msg.GetStartStatus()}, unsigned{msg.GetQrxDelayTime()},
               unsigned{msg.GetNumSatBlocks()});
  ++m_nLineCount;
  for (int n = 0; n < msg.GetNumSatBlocks(); ++n) {
    const CPhaseNavSatStatus* sat = msg.GetSatBlock(n);
    // The 27 leading tabs match the epoch columns. Code and phase residuals, ambiguity, its sigma
    // and both corrections are integers in thousandths, so dividing by 1000.0 restores the unit
    // and two decimals remain: 1234 prints as 1.23. The correction age is not scaled.
    std::fprintf(out,
                 "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t%u\t%u\t%X\t%u\t%u\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t"
                 "%.2f\n",
                 unsigned{sat->GetPrn()}, unsigned{sat->GetSatType()}, sat->GetSatStatus(), unsigned{sat->GetAzimuth()},
                 unsigned{sat->GetElevation()}, sat->GetRcCode() / 1000.0, sat->GetRcPhase() / 1000.0,
                 sat->GetAmb() / 1000.0, sat->GetAmbSigma() / 1000.0, sat->GetDgpsCorr() / 1000.0,
                 sat->GetIonoCorr() / 1000.0, static_cast<double>(sat->GetCorrAge()));
    ++m_nLineCount;
  }
}
