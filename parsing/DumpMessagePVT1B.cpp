#include "parsing/DumpMessagePVT1B.h"

#include <cmath>

#include "messages/ConversionUtils.h"

void DumpMessagePVT1B::WriteHeader(std::FILE* out) {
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
  double dN = 0.0, dE = 0.0, dU = 0.0;
  if (m_bTruthGiven && msg.GetNavStatus() == 1) {
    CTVXConversionUtils().FlatEarthDelta(msg.GetLatitude() * RADIANS_PER_DEGREE, msg.GetLongitude() * RADIANS_PER_DEGREE,
                                         msg.GetHeight(), m_dTruthLat * RADIANS_PER_DEGREE,
                                         m_dTruthLon * RADIANS_PER_DEGREE, m_dTruthHeight, &dN, &dE, &dU);
  }
  std::fprintf(out, "%u\t%.4f\t%.4f\t%f\t%f\t%f\t%u\t%u\t%u\t%.8lf\t%.8lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%d\t%lf\t%lf\t%lf\t",
               unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime, dN, dE, dU,
               unsigned{msg.GetTimeQuality()}, unsigned{msg.GetNavStatus()}, unsigned{msg.GetDatumId()}, msg.GetLatitude(),
               msg.GetLongitude(), double{msg.GetHeight()}, double{msg.GetGeoidSeparation()}, double{msg.GetLatDev()},
               double{msg.GetLonDev()}, double{msg.GetHtDev()}, int{ComputeGai(msg)}, double{msg.GetNDop()},
               double{msg.GetEDop()}, double{msg.GetUDop()});
  std::fprintf(out, "%lf\t%lf\t%lf\t%u\t%010x\t%u\t%010x\t%u\t%u\t%u\t%.1f\t%u\t%e\t%e\t%e", double{msg.GetNVel()},
               double{msg.GetEVel()}, double{msg.GetUVel()}, unsigned{msg.GetGpsNumUsedPos()}, msg.GetGpsSatsUsedPos(),
               unsigned{msg.GetGpsNumUsedVel()}, msg.GetGpsSatsUsedVel(), unsigned{msg.GetNumSatsTracked()},
               unsigned{msg.GetNavMode()}, unsigned{msg.GetDgpsCorrSource()}, double{msg.GetCorrAge()},
               unsigned{msg.GetBaseSiteId()}, double{msg.GetNSetCorr()}, double{msg.GetESetCorr()},
               double{msg.GetUSetCorr()});
  if (msg.IsCompact()) {
    std::fprintf(out, "\t%u\t%010x\t%u\t%010x\t%u\t%010x\t%u\t%010x\t%d\t0x%X\t0x%X", unsigned{msg.GetGlnNumUsedPos()},
                 msg.GetGlnSatsUsedPos(), unsigned{msg.GetGlnNumUsedVel()}, msg.GetGlnSatsUsedVel(),
                 unsigned{msg.GetWasNumUsedPos()}, msg.GetWasSatsUsedPos(), unsigned{msg.GetWasNumUsedVel()},
                 msg.GetWasSatsUsedVel(), int{msg.GetFom()}, unsigned{msg.GetNavSts()}, unsigned{msg.GetNavSts2()});
  }
  std::fputc('\n', out);
  ++m_nLineCount;
}

std::uint8_t DumpMessagePVT1B::ComputeGai(const CKivoPVT1B& msg) {
  const float latDev = msg.GetLatDev(), lonDev = msg.GetLonDev();
  const float e = std::sqrt(latDev * latDev + lonDev * lonDev);
  if (!msg.IsNavValid() || !msg.Is3D() || !(e > 0.0f)) return msg.IsNavValid() ? 1 : 0;
  struct Step {
    double above;
    std::uint8_t grade;
  };
  static constexpr Step steps[] = {{2.0, 1}, {1.0, 2}, {0.8, 3}, {0.6, 4}, {0.5, 5}, {0.41, 6}, {0.32, 7}, {0.23, 8}, {0.15, 9}};
  std::uint8_t grade = 10;
  for (const Step& step : steps) {
    if (e > step.above) {
      grade = step.grade;
      break;
    }
  }
  if (msg.GetNavMode() == 0 && grade > 3) grade = 3;
  if (msg.GetNavMode() == 1 && grade > 8) grade = 8;
  return grade;
}
