/*
 * Prints two tables, RTK status and moving-base solutions, with one line per message. In both, the
 * base class reads the message and checks its time before WriteRow formats it. Several fields are
 * scaled integers that WriteRow converts to units on the way out. The status row has two lengths,
 * depending on whether the message is compact.
 */
#include "parsing/DumpMessageRtk.h"

// The first 20 names, up to CorrAge, are filled for each message; the last six only for compact
// ones.
void DumpMessageRTKSTATUS1B::WriteHeader(std::FILE* out) {
  std::fprintf(out,
               "%%RTKSTATUS1B: gps_week\tgps_secs\ttime_quality\tNavStatus\tPosSolMode\tdGPSMode\tRefStnID\t"
               "NumSatTrackBase\tNumSatTrackRover\tNumUsedL1\tNumUsedL2\tSearchFlag\tSearchDuration\tGPSL1AMB\tGPSL2AMB\t"
               "GPSWLAMB\tBaseN\tBaseE\tBaseU\tCorrAge\tGLNL1AMB\tGLNL2AMB\tGLNWLAMB\tWASL1AMB\tWASL2AMB\tWASWLAMB\n");
}

bool DumpMessageRTKSTATUS1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoRTKSTATUS1B>(in, [&](const CKivoRTKSTATUS1B& msg) { WriteRow(out, msg); });
}

void DumpMessageRTKSTATUS1B::WriteRow(std::FILE* out, const CKivoRTKSTATUS1B& msg) {
  // Baseline components are counted in steps of 1/2048 and the correction age in hundredths: a raw
  // 1024 prints as 0.500000 and an age of 250 as 2.50. The divisors are floating-point, as integer
  // division would drop the fraction. The format ends without a tab or newline, so the line can be
  // continued or closed.
  std::fprintf(out, "%u\t%.4f\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%010X\t%010X\t%010X\t%.6f\t%.6f\t%.6f\t%.2f",
               unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, unsigned{msg.GetTimeQuality()},
               unsigned{msg.GetNavStatus()}, unsigned{msg.GetPosSolMode()}, unsigned{msg.GetDgpsMode()},
               unsigned{msg.GetRefStnId()}, unsigned{msg.GetNumSatTrackBase()}, unsigned{msg.GetNumSatTrackRover()},
               unsigned{msg.GetNumUsedL1()}, unsigned{msg.GetNumUsedL2()}, unsigned{msg.GetSearchFlag()},
               msg.GetSearchDuration(), msg.GetL1Amb(RTK_SYSTEM_GPS), msg.GetL2Amb(RTK_SYSTEM_GPS),
               msg.GetWlAmb(RTK_SYSTEM_GPS), msg.GetBaseN() / 2048.0, msg.GetBaseE() / 2048.0, msg.GetBaseU() / 2048.0,
               msg.GetCorrAge() / 100.0);
  // Adds the GLONASS and then the SBAS ambiguity sets, the latter under the WAS names of the
  // header. Each value brings its tab in front, so a row without them ends cleanly after CorrAge.
  if (msg.IsCompact()) {
    std::fprintf(out, "\t%010X\t%010X\t%010X\t%010X\t%010X\t%010X", msg.GetL1Amb(RTK_SYSTEM_GLONASS),
                 msg.GetL2Amb(RTK_SYSTEM_GLONASS), msg.GetWlAmb(RTK_SYSTEM_GLONASS), msg.GetL1Amb(RTK_SYSTEM_SBAS),
                 msg.GetL2Amb(RTK_SYSTEM_SBAS), msg.GetWlAmb(RTK_SYSTEM_SBAS));
  }
  std::fputc('\n', out);
  ++m_nLineCount;
}

// Holds 24 names, one for each conversion in the WriteRow format below.
void DumpMessageMBRTK1B::WriteHeader(std::FILE* out) {
  std::fprintf(out,
               "%%MBRTK1B: Week\tTimeSec\tTimeSec_dT\tTimeConfidence\tTow(sec)\tBaseID\tNav valid\t3D\tRTK Mode\tNav Mode\t"
               "Amb Fixed\tHeading(deg)\tHeading RMS(deg)\tBaseline dN(m)\tBaseline dE(m)\tBaseline dU(m)\tRMS North(mm)\t"
               "RMS East(mm)\tRMS Up(mm)\tVel North(m/sec)\tVel East(m/sec)\tVel Up(m/sec)\tRTK Latercy(ms)\t"
               "Base dP Latercy(ms)\n");
}

bool DumpMessageMBRTK1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoMBRTK1B>(in, [&](const CKivoMBRTK1B& msg) { WriteRow(out, msg); });
}

void DumpMessageMBRTK1B::WriteRow(std::FILE* out, const CKivoMBRTK1B& msg) {
  // The message's time of week and its separate Tow field are both milliseconds and are both shown
  // in seconds. m_dDeltaTime is the spacing that PassesTimeFilter stored for this message. RMS and
  // latency values are printed as the integers they arrive as, in the units the header names.
  std::fprintf(out, "%u\t%.4f\t%.4f\t%u\t%.4f\t%d\t%d\t%d\t%d\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%d\t%d\t%d\t%.4f\t%.4f\t%.4f\t%d\t%d\n",
               unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime, unsigned{msg.GetTimeQuality()},
               msg.GetTow() / 1000.0, int{msg.GetBaseId()}, int{msg.IsNavValid()}, int{msg.Is3D()}, int{msg.GetRtkMode()},
               int{msg.GetNavMode()}, int{msg.IsAmbFixed()}, double{msg.GetHeading()}, double{msg.GetHeadingRms()},
               double{msg.GetBaselineNorth()}, double{msg.GetBaselineEast()}, double{msg.GetBaselineUp()},
               int{msg.GetRmsNorth()}, int{msg.GetRmsEast()}, int{msg.GetRmsUp()}, double{msg.GetVelNorth()},
               double{msg.GetVelEast()}, double{msg.GetVelUp()}, int{msg.GetRtkLatency()}, int{msg.GetBaseLatency()});
  ++m_nLineCount;
}
