/*
 * Writes one row per ephemeris message, GPS to the stream passed in and GLONASS to m_pGlonassFile.
 * Both branches of WriteRow raise the same line count, so it covers the two outputs together.
 * Values must stay in the order of the titles from WriteHeader.
 */
#include "parsing/DumpMessageEPHEM1B.h"

void DumpMessageEPHEM1B::WriteHeader(std::FILE* out) {
  std::fprintf(out, "%%EPHEM1B: Week\tTimeSec\tTimeConfidence\tSVID\tValid\tTx Week\tHealth\t");
  std::fprintf(out, "L2Code\tL2PCode\tFitInterval\tURA\tIODC\tIODE\tTGD\t");
  std::fprintf(out, "M0\tE\tI0\tArgParigee\tIDOT\tCUC\tCUS\t");
  std::fprintf(out, "CRC\tCRS\tCIC\tCIS\tTOE\tTOC\tAF0\t");
  std::fprintf(out, "AF1\tAF2\tSQRTA\tOmegaDotE\tDeltaN\tOmega0\n");
  if (m_pGlonassFile) {
    std::fprintf(m_pGlonassFile,
                 "%%GLNweek\ttow\tP1\tP2\tP3\tBn\tEn\ttk\ttb\tgama\ttau\tpx\tpy\tpz\tvx\tvy\tvz\tax\tay\taz\tP\tln\tP4\tn\tM\t"
                 "Ft\tdelta_tau\tNt\tIODE\tH\n");
  }
}

bool DumpMessageEPHEM1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoEPHEM1B>(in, [&](const CKivoEPHEM1B& msg) { WriteRow(out, msg); });
}

int DumpMessageEPHEM1B::WriteRow(std::FILE* out, const CKivoEPHEM1B& msg) {
  if (msg.GetSystem() == EPHEM_SYSTEM_GPS) {
    // The GPS row is built by three calls, and only the last one ends the line.
    std::fprintf(out, "%u\t%.4f\t%u\t%u\t", unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0,
                 unsigned{msg.GetTimeQuality()}, unsigned{msg.GetSvId()});
    // Validity, transmit week and URA are read as signed 16-bit values, so a raw 65535 prints as
    // -1.
    std::fprintf(out, "%d\t%d\t%u\t%u\t%u\t%u\t%d\t%u\t%u\t", int{static_cast<std::int16_t>(msg.GetValid())},
                 int{static_cast<std::int16_t>(msg.GetTxWeek())}, unsigned{msg.GetHealth()}, unsigned{msg.GetL2Code()},
                 unsigned{msg.GetL2PCode()}, unsigned{msg.GetFitInterval()}, int{static_cast<std::int16_t>(msg.GetUra())},
                 unsigned{msg.GetIodc()}, unsigned{msg.GetIode()});
    // These 21 values run from TGD to Omega0. AF2, the seventeenth, is printed with one more
    // decimal than the rest.
    std::fprintf(out,
                 "%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t"
                 "%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%16.14e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\n",
                 msg.GetTgd(), msg.GetM0(), msg.GetE(), msg.GetI0(), msg.GetArgPerigee(), msg.GetIdot(), msg.GetCuc(),
                 msg.GetCus(), msg.GetCrc(), msg.GetCrs(), msg.GetCic(), msg.GetCis(), msg.GetToe(), msg.GetToc(),
                 msg.GetAf0(), msg.GetAf1(), msg.GetAf2(), msg.GetSqrtA(), msg.GetOmegaDot(), msg.GetDeltaN(),
                 msg.GetOmega0());
    ++m_nLineCount;
  } else if (msg.GetSystem() == EPHEM_SYSTEM_GLONASS && m_pGlonassFile) {
    // Reached only with the second file open; without it a GLONASS message is neither written nor
    // counted.
    const GlonassEphemerisRecord r = msg.GetGlonassEphemeris();
    // The format puts blanks between the ax value and its tab, so a reader that splits on tabs has
    // to trim that cell.
    std::fprintf(m_pGlonassFile,
                 "%d\t%.1lf\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t%15.13e\t"
                 "%15.13e               \t%15.13e\t%15.13e\t%d\t%d\t%d\t%d\t%d\t%5.3e\t%15.13e\t%d\t%d\t%d\n",
                 int{r.GLNweek}, r.tow, int{r.P1}, int{r.P2}, int{r.P3}, int{r.Bn}, int{r.En}, static_cast<int>(r.tk),
                 static_cast<int>(r.tb), r.gama, r.tau, r.px, r.py, r.pz, r.vx, r.vy, r.vz, r.ax, r.ay, r.az, int{r.P},
                 int{r.ln}, int{r.P4}, int{r.n}, int{r.M}, double{r.Ft}, r.delta_tau, static_cast<int>(r.Nt),
                 int{r.IODE}, int{r.H});
    ++m_nLineCount;
  }
  // The result is the running total, unchanged when the message gave no row.
  return m_nLineCount;
}
