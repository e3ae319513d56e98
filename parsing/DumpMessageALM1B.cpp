/*
 * Turns almanac messages into tab-separated text, split by satellite system. ProcessNext has each
 * decoded message handed to WriteRow, which picks one writer by the almanac's system: GPS and SBAS
 * rows go to the stream passed in, GLONASS rows to m_pGlonassFile, which may be null. The writers
 * share m_nLineCount, so it runs across both outputs. The titles from WriteHeader stand in the
 * order in which the GPS and GLONASS writers print their values, so a change to one needs the same
 * change to the other.
 */
#include "parsing/DumpMessageALM1B.h"

void DumpMessageALM1B::WriteHeader(std::FILE* out) {
  // The three title lines match the three kinds of GPS row, "*", "**" and "AG". In a printf format
  // "%%" yields one percent sign, so each title line starts with a single '%'.
  std::fprintf(out,
               "%%ALM1B: gps_week\tgps_secs\ttime_quality\tgps_alm_rcvd_week\tgps_alm_rcvd_msecs\tgps_alm_week\tgps_alm_toa\t"
               "gps_alm_prn\tiono_valid\tiono_alpha0\tiono_alpha1\tiono_alpha2\tiono_alpha3\tiono_beta0\tiono_beta1\t"
               "iono_beta2\tiono_beta3\n%%UTC_A0\tUTC_A1\tUTC_leap_time_delta\tUTC_ref_time\tUTC_ref_week\t"
               "UTC_leap_sec_ref_week\tUTC_leap_sec_ref_day\tUTC_leap_seconds\n%%PRN\tSV_health\tGPS_anti_spoof\thealth\t"
               "week_num\tTOA\tM0\tE\tI0\tArgPerigee\tOmegaDot\tAF0\tAF1\tN\tA\tOmega0Ref\tE_squared\tOneMinE2\tSinArgP\t"
               "CosArgP\tSinI0\tCosI0\tAlmOmegaDot\tAlmSqrt\tAlmOmega0\n");
  if (m_pGlonassFile) {
    std::fprintf(m_pGlonassFile, "%%GLNUtc:tow\tNa\ttau_c\tN4\ttau_gps\tln\tB1\tB2\tKP\n");
    std::fprintf(m_pGlonassFile, "%%GLONASS:n\tNa\tH\tC\tM\tln\tt_lamada\tlamada\ti\tepsilon\tomega\tT\tdot_delta_T\ttau\n");
  }
}

bool DumpMessageALM1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoALM1B>(in, [&](const CKivoALM1B& msg) { WriteRow(out, msg); });
}

void DumpMessageALM1B::WriteRow(std::FILE* out, const CKivoALM1B& msg) {
  // A message of another system writes nothing and leaves the line count as it was.
  switch (msg.GetAlmanacSystem()) {
    case ALM_SYSTEM_GPS: WriteGps(out, msg); break;
    case ALM_SYSTEM_GLONASS: WriteGlonass(msg); break;
    case ALM_SYSTEM_SBAS: WriteSbas(out, msg); break;
    default: break;
  }
}

void DumpMessageALM1B::WriteGps(std::FILE* out, const CKivoALM1B& msg) {
  std::fprintf(out, "* %u\t%.4f\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\n", unsigned{msg.GetWeek()},
               msg.GetTimeOfWeekMs() / 1000.0, unsigned{msg.GetTimeQuality()}, unsigned{msg.GetAlmReceivedWeek()},
               msg.GetAlmReceivedMs(), unsigned{msg.GetAlmWeek()}, msg.GetAlmToa(), unsigned{msg.GetAlmPrn()},
               msg.IsIonosphereValid(), msg.GetIonoAlpha0(), msg.GetIonoAlpha1(), msg.GetIonoAlpha2(), msg.GetIonoAlpha3(),
               msg.GetIonoBeta0(), msg.GetIonoBeta1(), msg.GetIonoBeta2(), msg.GetIonoBeta3());
  // The casts to a signed 16-bit type make a raw 65535 print as -1 instead of 65535.
  std::fprintf(out, "** %lf\t%lf\t%d\t%d\t%d\t%d\t%d\t%d\n", msg.GetUtcA0(), msg.GetUtcA1(), int{msg.GetUtcLeapTimeDelta()},
               static_cast<int>(msg.GetUtcRefTime()), int{static_cast<std::int16_t>(msg.GetUtcRefWeek())},
               int{static_cast<std::int16_t>(msg.GetUtcLeapSecRefWeek())},
               int{static_cast<std::int16_t>(msg.GetUtcLeapSecRefDay())}, int{msg.GetUtcLeapSeconds()});
  // The "*" and "**" lines count as one together, even when no satellite row follows.
  ++m_nLineCount;
  // PRNs start at 1, so the upper bound is inclusive.
  for (int prn = 1; prn <= CKivoALM1B::GPS_SV_COUNT; ++prn) {
    if (!msg.HasGpsAlmanac(prn)) continue;
    // This opens the row without a newline; the next call completes it. PRN 5 is labelled "AG05".
    std::fprintf(out, "AG%.2d\t%u\t%u\t%u\t%d\t%d\t", prn, unsigned{msg.GetSvHealth(prn)}, unsigned{msg.GetAntiSpoof(prn)},
                 unsigned{msg.GetAlmanacHealth(prn)}, int{static_cast<std::int16_t>(msg.GetAlmanacWeek(prn))},
                 int{msg.GetAlmanacToa(prn)});
    std::fprintf(out, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\n",
                 msg.GetM0(prn), msg.GetE(prn), msg.GetI0(prn), msg.GetArgPerigee(prn), msg.GetOmegaDot(prn), msg.GetAf0(prn),
                 msg.GetAf1(prn), msg.GetN(prn), msg.GetA(prn), msg.GetOmega0Ref(prn), msg.GetESquared(prn),
                 msg.GetOneMinE2(prn), msg.GetSinArgP(prn), msg.GetCosArgP(prn), msg.GetSinI0(prn), msg.GetCosI0(prn),
                 msg.GetAlmOmegaDot(prn), msg.GetAlmSqrt(prn), msg.GetAlmOmega0(prn));
    ++m_nLineCount;
  }
}

void DumpMessageALM1B::WriteGlonass(const CKivoALM1B& msg) {
  if (!m_pGlonassFile) return;
  const double tow = msg.GetTimeOfWeekMs() / 1000.0;
  // Only the layout with the time-correction strings fills the record; the other leaves it empty.
  const GlonassTimeRecord time = msg.GetGlonassUtc();
  // Neither this line nor the message line below adds to m_nLineCount; the satellite rows do.
  if (time.valid) {
    std::fprintf(m_pGlonassFile, "%%GLN utc Msg:%10.3f\t%d\t%15.13f\t%d\t%15.13f\t%d\t%15.13f\t%15.13f\t%d\n", tow,
                 static_cast<int>(time.Na), time.tau_c, int{time.N4}, time.tau_gps, int{time.l}, time.B1, time.B2,
                 int{time.KP});
  }
  // The "AR" rows carry no time of their own, so this line dates the ones that follow it.
  std::fprintf(m_pGlonassFile, "%%GLN msg: %10.3f\n", tow);
  for (int slot = 1; slot <= CKivoALM1B::GLONASS_SLOT_COUNT; ++slot) {
    // Slots are not tested for presence: each message yields GLONASS_SLOT_COUNT rows, labelled by
    // the record's own n and not by the slot.
    const GlonassAlmanacRecord r = msg.GetGlonassAlmanac(slot);
    std::fprintf(m_pGlonassFile,
                 "AR%.2d\t%d\t%d\t%d\t%d\t%d\t%10.8f\t%10.8f\t%10.8f\t%10.8f\t%10.8f\t%10.8f\t%10.8f\t%10.8f\n", int{r.n},
                 static_cast<int>(r.Na), int{r.H}, int{r.C}, int{r.M}, int{r.l}, r.t_lambda, r.lambda, r.i, r.epsilon,
                 r.omega, r.T, r.dot_delta_T, r.tau);
    ++m_nLineCount;
  }
}

void DumpMessageALM1B::WriteSbas(std::FILE* out, const CKivoALM1B& msg) {
  for (int index = 0; index < CKivoALM1B::SBAS_SLOT_COUNT; ++index) {
    SbasAlmanacRecord r;
    // The record is used only after the call reports success; a slot without an almanac gives no
    // row.
    if (!msg.GetSbasAlmanac(index, r)) continue;
    std::fprintf(out, "AS%.3d\t%d\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%d\n", int{r.PRN}, int{r.data}, r.X, r.Y,
                 r.Z, r.VX, r.VY, r.VZ, static_cast<int>(r.t0));
    ++m_nLineCount;
  }
}
