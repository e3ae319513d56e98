/*
 * Prints one line per position solution, with the offset from a truth position and a grade for its
 * accuracy. ProcessNext passes each message that clears the time filter to WriteRow, which works
 * out the offset, asks ComputeGai for the grade and assembles the line in a reused buffer before
 * writing it in one go.
 */
#include "parsing/DumpMessagePVT1B.h"

#include <cmath>

#include "messages/ConversionUtils.h"

void DumpMessagePVT1B::WriteHeader(std::FILE* out) {
  // In Matlab mode the header starts with two percent signs instead of one.
  if (m_bMatlab) std::fprintf(out, "%%");
  std::fprintf(out,
               "%%PVT1B: gps_week\tgps_secs\tgps_secs_dt\tdN\tdE\tdU\ttime_quality\tnav_status\tdatumIDNum\tlat\tlon\tht\t"
               "geoid_separation\tlatDev\tlonDev\thtDev\tGAI\tnDop\teDop\tuDop\tnVel\teVel\tuVel\tGPSnumUsedPos\t"
               "GPSsatsUsedPos\tGPSnumUsedVel\tGPSsatsUsedVel\tnumSatsTracked\tnav_mode\tdgpsCorrSource\tcorrAge\t"
               "baseSiteId\tnSetCorr\teSetCorr\tuSetCorr\tGLNnumUsedPos\tGLNsatsUsedPos\tGLNnumUsedVel\tGLNsatsUsedVel\t"
               "WASnumUsedPos\tWASsatsUsedPos\tWASnumUsedVel\tWASsatsUsedVel\tfom\tNavSts\tNavSts2\n");
}

bool DumpMessagePVT1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoPVT1B>(in, [&](const CKivoPVT1B& msg) { WriteRow(out, msg); });
}

void DumpMessagePVT1B::WriteRow(std::FILE* out, const CKivoPVT1B& msg) {
  // The offsets stay at zero unless a truth position was given and the navigation status is 1, so
  // zeros in these columns can also mean that no comparison was made.
  double dN = 0.0, dE = 0.0, dU = 0.0;
  if (m_bTruthGiven && msg.GetNavStatus() == 1) {
    // Angles are converted from degrees to radians on both sides; heights go in unchanged.
    CTVXConversionUtils().FlatEarthDelta(msg.GetLatitude() * RADIANS_PER_DEGREE, msg.GetLongitude() * RADIANS_PER_DEGREE,
                                         msg.GetHeight(), m_dTruthLat * RADIANS_PER_DEGREE,
                                         m_dTruthLon * RADIANS_PER_DEGREE, m_dTruthHeight, &dN, &dE, &dU);
  }
  TableLine& line = m_line;
  line.Clear();
  line.Unsigned(msg.GetWeek()).Tab().Fixed(msg.GetTimeOfWeekMs() / 1000.0, 4).Tab().Fixed(m_dDeltaTime, 4).Tab();
  line.Fixed(dN, 6).Tab().Fixed(dE, 6).Tab().Fixed(dU, 6).Tab();
  line.Unsigned(msg.GetTimeQuality()).Tab().Unsigned(msg.GetNavStatus()).Tab().Unsigned(msg.GetDatumId()).Tab();
  line.Fixed(msg.GetLatitude(), 8).Tab().Fixed(msg.GetLongitude(), 8).Tab().Fixed(msg.GetHeight(), 6).Tab();
  line.Fixed(msg.GetGeoidSeparation(), 6).Tab().Fixed(msg.GetLatDev(), 6).Tab().Fixed(msg.GetLonDev(), 6).Tab();
  line.Fixed(msg.GetHtDev(), 6).Tab().Signed(ComputeGai(msg)).Tab();
  line.Fixed(msg.GetNDop(), 6).Tab().Fixed(msg.GetEDop(), 6).Tab().Fixed(msg.GetUDop(), 6).Tab();
  line.Fixed(msg.GetNVel(), 6).Tab().Fixed(msg.GetEVel(), 6).Tab().Fixed(msg.GetUVel(), 6).Tab();
  line.Unsigned(msg.GetGpsNumUsedPos()).Tab().Hex(msg.GetGpsSatsUsedPos(), 10, false).Tab();
  line.Unsigned(msg.GetGpsNumUsedVel()).Tab().Hex(msg.GetGpsSatsUsedVel(), 10, false).Tab();
  line.Unsigned(msg.GetNumSatsTracked()).Tab().Unsigned(msg.GetNavMode()).Tab().Unsigned(msg.GetDgpsCorrSource()).Tab();
  line.Fixed(msg.GetCorrAge(), 1).Tab().Unsigned(msg.GetBaseSiteId()).Tab();
  // No tab follows the last value, because the line may end here. The compact block therefore
  // opens with its own tab.
  line.Scientific(msg.GetNSetCorr(), 6).Tab().Scientific(msg.GetESetCorr(), 6).Tab().Scientific(msg.GetUSetCorr(), 6);
  // Other than in compact messages the row stops after uSetCorr and is shorter than the header.
  if (msg.IsCompact()) {
    line.Tab().Unsigned(msg.GetGlnNumUsedPos()).Tab().Hex(msg.GetGlnSatsUsedPos(), 10, false).Tab();
    line.Unsigned(msg.GetGlnNumUsedVel()).Tab().Hex(msg.GetGlnSatsUsedVel(), 10, false).Tab();
    line.Unsigned(msg.GetWasNumUsedPos()).Tab().Hex(msg.GetWasSatsUsedPos(), 10, false).Tab();
    line.Unsigned(msg.GetWasNumUsedVel()).Tab().Hex(msg.GetWasSatsUsedVel(), 10, false).Tab();
    line.Signed(msg.GetFom()).Tab().Text("0x").Hex(msg.GetNavSts(), 0, true).Tab().Text("0x").Hex(msg.GetNavSts2(), 0, true);
  }
  line.Text("\n");
  line.WriteTo(out);
  ++m_nLineCount;
}

// Grades the horizontal deviation, the root of the two squares: 0.375 and 0.5 give 0.625, which is
// above 0.6 and so grade 4. Height deviation plays no part.
std::uint8_t DumpMessagePVT1B::ComputeGai(const CKivoPVT1B& msg) {
  const float latDev = msg.GetLatDev(), lonDev = msg.GetLonDev();
  const float e = std::sqrt(latDev * latDev + lonDev * lonDev);
  // Written as a negation so that NaN is caught along with zero. Such a solution gets 1 if
  // navigation is valid and 0 if not.
  if (!msg.IsNavValid() || !msg.Is3D() || !(e > 0.0f)) return msg.IsNavValid() ? 1 : 0;
  struct Step {
    double above;
    std::uint8_t grade;
  };
  // The limits must fall from step to step, since the first one exceeded decides. The comparison
  // is strict: exactly 2.0 gets grade 2.
  static constexpr Step steps[] = {{2.0, 1}, {1.0, 2}, {0.8, 3}, {0.6, 4}, {0.5, 5}, {0.41, 6}, {0.32, 7}, {0.23, 8}, {0.15, 9}};
  // Stays 10 when no limit is exceeded, that is for 0.15 and below.
  std::uint8_t grade = 10;
  for (const Step& step : steps) {
    if (e > step.above) {
      grade = step.grade;
      break;
    }
  }
  // The navigation mode caps the grade: the 4 from above becomes 3 in mode 0 but stands in mode 1,
  // where the cap is 8.
  if (msg.GetNavMode() == 0 && grade > 3) grade = 3;
  if (msg.GetNavMode() == 1 && grade > 8) grade = 8;
  return grade;
}
