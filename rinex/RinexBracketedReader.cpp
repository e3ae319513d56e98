#include "rinex/RinexBracketedReader.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "messages/ByteCodec.h"
#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"
#include "messages/KivoALM1B.h"
#include "messages/KivoEPHEM1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"
#include "rinex/RinexReadError.h"

namespace {

constexpr double kVersionTolerance = 1.1920928955078125e-07;
constexpr int kGlonassAlmanacWithTimeLength = 610;

bool Decode(CKivoMessageBase& message, const std::uint8_t* buffer, int length) { return message.Decode(buffer, length); }

void TakeGpsIonosphere(RinexEngineState& state, const CKivoALM1B& alm) {
  state.ionAlpha = {alm.GetIonoAlpha0(), alm.GetIonoAlpha1(), alm.GetIonoAlpha2(), alm.GetIonoAlpha3()};
  state.ionBeta = {alm.GetIonoBeta0(), alm.GetIonoBeta1(), alm.GetIonoBeta2(), alm.GetIonoBeta3()};
  state.utcA0 = alm.GetUtcA0();
  state.utcA1 = alm.GetUtcA1();
  state.utcW = static_cast<std::int16_t>(alm.GetUtcRefWeek());
  state.utcT = static_cast<std::int32_t>(alm.GetUtcRefTime());
  state.leapSeconds = alm.GetUtcLeapTimeDelta();
  state.ionosphereKnown = true;
  state.leapSecondsKnown = true;
}

// Ends a pass on a failed read instead of taking it for the end of the log.
void CheckReadError(const CKivoMessageBase& message) {
  if (message.IsReadError()) throw RinexReadError{message.GetReadError()};
}

void SetCode(FrequencyObservation& f, const MeasBlock& m) {
  f.codeStrength = static_cast<std::uint8_t>(SignalStrengthDigit(m.GetCn0()));
  f.codeRange = m.GetPseudorange();
  f.codeValid = m.IsPrValid();
}

void SetP(FrequencyObservation& f, const MeasBlock& m) {
  f.pStrength = static_cast<std::uint8_t>(SignalStrengthDigit(m.GetCn0()));
  f.pRange = m.GetPseudorange();
  f.pValid = m.IsPrValid();
}

void SetPhase(FrequencyObservation& f, const MeasBlock& m) {
  f.phase = m.GetCarrierPhase();
  f.slipCount = m.GetSlipCount();
  f.phaseValid = m.IsCpValid();
}

}  // namespace

std::uint16_t ComputeRinexCrc16(const std::uint8_t* bytes, int length) { return ComputeCrc16(bytes, length); }

bool MatchesName(const std::uint8_t* buffer, int length, const char* keyword) {
  const std::size_t n = std::strlen(keyword);
  return length >= static_cast<int>(n) && std::memcmp(buffer, keyword, n) == 0;
}

int ReadBracketedMessage(std::FILE* file, std::uint8_t* buffer, int capacity) {
  for (;;) {
    int stored = 0;
    int c;
    // The name, from "[" to "]".
    do {
      c = getc_unlocked(file);
      if (c == EOF) return 0;
    } while (c != '[');
    buffer[stored++] = '[';
    for (;;) {
      if (stored >= capacity) return -1;
      c = getc_unlocked(file);
      if (c == EOF) return 0;
      buffer[stored++] = static_cast<std::uint8_t>(c);
      if (c == ']') break;
    }
    if (capacity - stored < 2) continue;
    const int lengthAt = stored;
    int lo = getc_unlocked(file);
    int hi = lo == EOF ? EOF : getc_unlocked(file);
    if (hi == EOF) return 0;
    buffer[stored++] = static_cast<std::uint8_t>(lo);
    buffer[stored++] = static_cast<std::uint8_t>(hi);
    const int length = static_cast<std::int16_t>(lo | (hi << 8));
    if (length <= 2 || length > capacity - lengthAt - 13) continue;
    const std::size_t body = static_cast<std::size_t>(length - 2);
    if (std::fread(buffer + stored, 1, body, file) != body) return 0;
    stored += static_cast<int>(body);
    c = getc_unlocked(file);
    if (c == EOF) return 0;
    if (c != '*') continue;
    char hex[4];
    if (std::fread(hex, 1, 4, file) != 4) return 0;
    const int crc = CKivoMessageBase::ParseHex4(hex);
    if (crc < 0) continue;
    std::memcpy(buffer + stored, "*", 1);
    std::memcpy(buffer + stored + 1, hex, 4);
    int cr = getc_unlocked(file);
    int lf = cr == EOF ? EOF : getc_unlocked(file);
    if (lf == EOF) return 0;
    if (cr != '\r' || lf != '\n') continue;
    buffer[stored + 5] = '\r';
    buffer[stored + 6] = '\n';
    if (ComputeRinexCrc16(buffer + lengthAt, length) != crc) continue;
    return stored + 7;
  }
}

void Meas1bToObsEpoch(const CKivoMEAS1B& message, ObsEpoch& epoch, double version) {
  double seconds = message.GetTimeOfWeekMs() / 1000.0;
  int week = message.GetWeek();
  if (seconds >= GPS_SECONDS_PER_WEEK) {
    ++week;
    seconds -= GPS_SECONDS_PER_WEEK;
  } else if (seconds < 0) {
    --week;
    seconds += GPS_SECONDS_PER_WEEK;
  }
  epoch.week = static_cast<std::uint16_t>(week);
  epoch.seconds = seconds;
  epoch.hasData = 0;
  epoch.gps.ClearValidity();
  epoch.glonass.ClearValidity();
  epoch.sbas.ClearValidity();
  const bool rinex211 = version - 2.10 > kVersionTolerance;

  const int count = message.GetMeasCount();
  for (int i = 0; i < count; ++i) {
    const MeasBlock& m = *message.GetMeasBlock(i);
    if (!m.IsPrValid()) continue;
    const std::uint8_t prn = m.GetPrn();
    const std::uint8_t type = m.GetMeasType();
    switch (m.GetSatType()) {
      case SAT_TYPE_GPS: {
        if (type > 3 || (type == 3 && !rinex211)) break;
        SatObservation& sat = epoch.gps.Get(prn, InitGpsSatObservation);
        if (type == 0) {
          epoch.hasData = 1;
          SetCode(sat.l1, m);
          SetPhase(sat.l1, m);
        } else if (type == 1) {
          SetP(sat.l1, m);
        } else if (type == 2) {
          SetP(sat.l2, m);
          SetPhase(sat.l2, m);
        } else {
          SetCode(sat.l2, m);
        }
        break;
      }
      case SAT_TYPE_GLONASS: {
        if (type < 6 || type > 9) break;
        SatObservation& sat = epoch.glonass.Get(prn, InitGlonassSatObservation);
        if (type == 6) {
          SetCode(sat.l1, m);
          SetPhase(sat.l1, m);
        } else if (type == 7) {
          if (rinex211)
            SetCode(sat.l2, m);
          else
            sat.l2.codeValid = 0;
          SetPhase(sat.l2, m);
        } else if (type == 8) {
          SetP(sat.l1, m);
        } else {
          SetP(sat.l2, m);
        }
        break;
      }
      case SAT_TYPE_SBAS: {
        if (type != 0) break;
        SatObservation& sat = epoch.sbas.Get(prn, InitSbasSatObservation);
        SetCode(sat.l1, m);
        SetPhase(sat.l1, m);
        break;
      }
      default:
        break;
    }
  }
  epoch.gps.RemoveUnmeasured();
  epoch.glonass.RemoveUnmeasured();
  epoch.sbas.RemoveUnmeasured();
}

void ExtractGpsEphemeris(const CKivoEPHEM1B& message, GpsEphemeris& eph, double transmissionTime) {
  GpsSubframeWords words;
  const auto& source = message.GetGpsWords();
  std::copy(source.begin(), source.end(), words.begin());
  // The broadcast week has 10 bits; the message header's full week resolves it.
  DecodeGpsSubframes(words, message.GetSvId(), message.GetWeek(), eph);
  eph.transmissionTime = transmissionTime;
}

void ScanHeaderPass(RinexEngineState& state) {
  const std::int64_t size = RinexFileSize(state.input);
  ReportRinexStatus(state, "1/3. scanning for header data");
  std::rewind(state.input);

  auto buffer = std::make_unique<std::uint8_t[]>(RINEX_MESSAGE_BUFFER_SIZE);
  auto pvt = std::make_unique<CKivoPVT1B>();
  auto ephem = std::make_unique<CKivoEPHEM1B>();
  auto alm = std::make_unique<CKivoALM1B>();
  auto meas = std::make_unique<CKivoMEAS1B>();
  bool glonassAlmanacDone = false;
  RinexPassSelection pass;
  pass.firstPass = true;
  int last = 0;

  for (;;) {
    const int n = ReadBracketedMessage(state.input, buffer.get(), RINEX_MESSAGE_BUFFER_SIZE);
    if (n == 0) {
      if (std::ferror(state.input)) throw RinexReadError{errno};
      FinishRinexProgress(state, last);
      break;
    }
    last = ReportRinexProgress(state, state.input, size, last);
    if (n < 0) continue;
    const std::uint8_t* b = buffer.get();
    if (MatchesName(b, n, "[MEAS1B]")) {
      if (!Decode(*meas, b, n)) continue;
      Meas1bToObsEpoch(*meas, state.epoch, state.version);
      if (!state.epoch.hasData) continue;
      state.anyEpochWithData = true;
      const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, state.epoch.week, state.epoch.seconds);
      if (verdict == RinexEpochVerdict::EndOfPass) break;
      if (verdict == RinexEpochVerdict::Accept) LearnRinexEpoch(state, state.epoch);
    } else if (!state.positionKnown && MatchesName(b, n, "[PVT1B]")) {
      if (Decode(*pvt, b, n) && pvt->IsNavValid())
        SetRinexMarkerPosition(state, pvt->GetLatitude() * RADIANS_PER_DEGREE, pvt->GetLongitude() * RADIANS_PER_DEGREE,
                               pvt->GetHeight());
    } else if (MatchesName(b, n, "[EPHEM1B]")) {
      if (!Decode(*ephem, b, n)) continue;
      if (ephem->GetSystem() == EPHEM_SYSTEM_GPS) state.gpsEphemerisIds.Insert(ephem->GetSvId());
      if (ephem->GetSystem() == EPHEM_SYSTEM_GLONASS) state.glonassEphemerisIds.Insert(ephem->GetSvId());
    } else if ((!state.ionosphereKnown || !glonassAlmanacDone || !state.tauCKnown) && MatchesName(b, n, "[ALM1B]")) {
      if (!Decode(*alm, b, n)) continue;
      if (!state.ionosphereKnown && alm->GetAlmanacSystem() == ALM_SYSTEM_GPS) {
        TakeGpsIonosphere(state, *alm);
      } else if (alm->GetAlmanacSystem() == ALM_SYSTEM_GLONASS) {
        if (!glonassAlmanacDone) {
          glonassAlmanacDone = true;
          for (int slot = 1; slot <= CKivoALM1B::GLONASS_SLOT_COUNT; ++slot)
            state.glonassFrequency[static_cast<std::size_t>(slot)] = alm->GetGlonassAlmanac(slot).H;
        }
        // Only the almanac form that carries the time strings knows tau_c.
        const GlonassTimeRecord time = alm->GetGlonassUtc();
        if (!state.tauCKnown && alm->GetLength() == kGlonassAlmanacWithTimeLength && time.valid) {
          state.tauC = time.tau_c;
          state.tauCKnown = true;
        }
      }
    }
  }
}

void ScanEphemerisAndMeasPass(RinexEngineState& state) {
  const std::int64_t size = RinexFileSize(state.input);
  ReportRinexStatus(state, "2/3. scanning for Ephemeris ID data");
  std::rewind(state.input);

  auto ephem = std::make_unique<CKivoEPHEM1B>();
  int last = 0;
  for (;;) {
    const int result = ephem->ReadFromFile(state.input, -1);
    if (result == KIVO_READ_NO_KEYWORD) {
      CheckReadError(*ephem);
      FinishRinexProgress(state, last);
      break;
    }
    last = ReportRinexProgress(state, state.input, size, last);
    if (result != 0) continue;
    if (ephem->GetSystem() == EPHEM_SYSTEM_GLONASS) {
      if (state.glonassNavFile.IsOpen())
        WriteGlonassNavRecord(state.glonassNavFile, ephem->GetSvId(), ephem->GetGlonassEphemeris(), state);
    } else if (ephem->GetSystem() == EPHEM_SYSTEM_GPS && ephem->GetSvId() <= 32 && state.gpsNavFile.IsOpen()) {
      GpsEphemeris eph;
      ExtractGpsEphemeris(*ephem, eph, ephem->GetTimeOfWeekMs() * 0.001);
      WriteGpsNavRecord(state.gpsNavFile, ephem->GetSvId(), eph);
    }
  }

  ReportRinexStatus(state, "3/3. scanning for Measurement data");
  std::rewind(state.input);
  last = 0;
  auto meas = std::make_unique<CKivoMEAS1B>();
  state.epoch.gps.Clear();
  state.epoch.glonass.Clear();
  state.epoch.sbas.Clear();
  RinexPassSelection pass;
  for (;;) {
    const int result = meas->ReadFromFile(state.input, -1);
    if (result == KIVO_READ_NO_KEYWORD) {
      CheckReadError(*meas);
      FinishRinexProgress(state, last);
      break;
    }
    last = ReportRinexProgress(state, state.input, size, last);
    if (result != 0) continue;
    Meas1bToObsEpoch(*meas, state.epoch, state.version);
    if (!state.epoch.hasData) continue;
    const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, state.epoch.week, state.epoch.seconds);
    if (verdict == RinexEpochVerdict::EndOfPass) break;
    if (verdict == RinexEpochVerdict::Accept) WriteObsEpoch(state.obsFile, state, state.epoch);
  }
  FinishRinexFiles(state);
}
