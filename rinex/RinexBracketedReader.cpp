/*
 * Turns a log of bracketed messages into RINEX items, one per call: observation epochs,
 * ephemerides, positions and almanac data. Rewind starts a pass and sets which kinds are wanted;
 * Next then pulls frames and hands them to Take, which decodes each wanted one into a message
 * object reused from frame to frame. Most results go into the caller's item, but an epoch stays in
 * m_epoch and lasts only until the next measurement message is converted or Rewind clears it.
 * IsBracketedLog probes a file with a frame reader of its own.
 */
#include "rinex/RinexBracketedReader.h"

#include <algorithm>

#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"
#include "messages/KivoALM1B.h"
#include "messages/KivoEPHEM1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"

namespace {

// A version must exceed 2.10 by more than this to count as later, so rounding in the last digits
// does not switch on the newer observations.
constexpr double kVersionTolerance = 1.1920928955078125e-07;
constexpr int kGlonassAlmanacWithTimeLength = 610;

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

// Phase has its own validity flag, so a block with a good pseudorange can still store a phase
// marked invalid.
void SetPhase(FrequencyObservation& f, const MeasBlock& m) {
  f.phase = m.GetCarrierPhase();
  f.slipCount = m.GetSlipCount();
  f.phaseValid = m.IsCpValid();
}

void TakeGpsIonosphere(const CKivoALM1B& alm, RinexIonosphere& ion) {
  ion.alpha = {alm.GetIonoAlpha0(), alm.GetIonoAlpha1(), alm.GetIonoAlpha2(), alm.GetIonoAlpha3()};
  ion.beta = {alm.GetIonoBeta0(), alm.GetIonoBeta1(), alm.GetIonoBeta2(), alm.GetIonoBeta3()};
  ion.a0 = alm.GetUtcA0();
  ion.a1 = alm.GetUtcA1();
  ion.w = static_cast<std::int16_t>(alm.GetUtcRefWeek());
  ion.t = static_cast<std::int32_t>(alm.GetUtcRefTime());
  ion.leapSeconds = alm.GetUtcLeapTimeDelta();
}

}  // namespace

CRinexBracketedReader::CRinexBracketedReader(std::FILE* file, double version)
    : m_frames(file),
      m_dVersion(version),
      m_pMeas(std::make_unique<CKivoMEAS1B>()),
      m_pEphem(std::make_unique<CKivoEPHEM1B>()),
      m_pPvt(std::make_unique<CKivoPVT1B>()),
      m_pAlm(std::make_unique<CKivoALM1B>()) {
  m_frames.SetCountedNames({"[MEAS1B]", "[EPHEM1B]", "[PVT1B]", "[ALM1B]"});
}

CRinexBracketedReader::~CRinexBracketedReader() = default;

void CRinexBracketedReader::Rewind(unsigned wants) {
  m_frames.Rewind();
  m_wants = wants;
  m_epoch.gps.Clear();
  m_epoch.glonass.Clear();
  m_epoch.sbas.Clear();
}

// Reads on until a wanted item, the end of the log or a Busy. Busy also comes back once
// RINEX_BUSY_BYTES have gone by in this call without an item; nothing is rewound, so the next call
// carries on from there.
void CRinexBracketedReader::Next(RinexLogItem& item) {
  const std::int64_t from = m_frames.Position();
  for (;;) {
    switch (m_frames.ReadBracketedMessage()) {
      case CRinexFrameReader::Step::End:
        item.kind = RinexItemKind::End;
        return;
      case CRinexFrameReader::Step::Busy:
        item.kind = RinexItemKind::Busy;
        return;
      case CRinexFrameReader::Step::Frame:
        if (Take(item)) return;
        if (m_frames.Position() - from >= RINEX_BUSY_BYTES) {
          item.kind = RinexItemKind::Busy;
          return;
        }
        break;
    }
  }
}

bool CRinexBracketedReader::DecodeFrame(CKivoMessageBase& message) {
  if (message.Decode(m_frames.Frame(), m_frames.FrameSize())) return true;
  m_frames.SkipFrame();
  return false;
}

// Answers true only when the item is ready to hand out. The wants mask is tested before decoding,
// so unwanted frames cost no decode. After false the item may be partly written; Next sets its
// kind again before returning.
bool CRinexBracketedReader::Take(RinexLogItem& item) {
  if (m_frames.FrameIs("[MEAS1B]")) {
    if (!(m_wants & RINEX_WANT_EPOCHS) || !DecodeFrame(*m_pMeas)) return false;
    Meas1bToObsEpoch(*m_pMeas, m_epoch, m_dVersion);
    item.kind = RinexItemKind::Epoch;
    // hasData is set only by a GPS type 0 block with a valid pseudorange, so an epoch holding just
    // GLONASS or SBAS measurements is passed over.
    return m_epoch.hasData != 0;
  }
  if (m_frames.FrameIs("[EPHEM1B]")) {
    if (!(m_wants & RINEX_WANT_EPHEMERIDES) || !DecodeFrame(*m_pEphem)) return false;
    item.id = m_pEphem->GetSvId();
    if (m_pEphem->GetSystem() == EPHEM_SYSTEM_GPS) {
      ExtractGpsEphemeris(*m_pEphem, item.gps, m_pEphem->GetTimeOfWeekMs() * 0.001);
      item.kind = RinexItemKind::GpsEphemeris;
      return true;
    }
    if (m_pEphem->GetSystem() == EPHEM_SYSTEM_GLONASS) {
      item.glonass = m_pEphem->GetGlonassEphemeris();
      item.kind = RinexItemKind::GlonassEphemeris;
      return true;
    }
    return false;
  }
  if (m_frames.FrameIs("[PVT1B]")) {
    if (!(m_wants & RINEX_WANT_POSITION) || !DecodeFrame(*m_pPvt) || !m_pPvt->IsNavValid()) return false;
    item.latitude = m_pPvt->GetLatitude() * RADIANS_PER_DEGREE;
    item.longitude = m_pPvt->GetLongitude() * RADIANS_PER_DEGREE;
    item.height = m_pPvt->GetHeight();
    item.kind = RinexItemKind::Position;
    return true;
  }
  if (m_frames.FrameIs("[ALM1B]")) {
    if (!(m_wants & RINEX_WANT_ALMANACS) || !DecodeFrame(*m_pAlm)) return false;
    if (m_pAlm->GetAlmanacSystem() == ALM_SYSTEM_GPS) {
      TakeGpsIonosphere(*m_pAlm, item.ionosphere);
      item.kind = RinexItemKind::GpsIonosphere;
      return true;
    }
    if (m_pAlm->GetAlmanacSystem() == ALM_SYSTEM_GLONASS) {
      // Slots count from 1 and index the array directly, so element 0 is not written here.
      for (int slot = 1; slot <= CKivoALM1B::GLONASS_SLOT_COUNT; ++slot)
        item.glonassFrequency[static_cast<std::size_t>(slot)] = m_pAlm->GetGlonassAlmanac(slot).H;
      // Only the almanac form that carries the time strings knows tau_c.
      const GlonassTimeRecord time = m_pAlm->GetGlonassUtc();
      // tauC is copied either way; it means something only when tauCKnown is set.
      item.tauCKnown = m_pAlm->GetLength() == kGlonassAlmanacWithTimeLength && time.valid;
      item.tauC = time.tau_c;
      item.kind = RinexItemKind::GlonassAlmanac;
      return true;
    }
    return false;
  }
  return false;
}

// The name alone is not enough: a [MEAS1B] frame must also decode. Busy steps just loop, so a log
// without such a frame is read to its end before the answer is false.
bool IsBracketedLog(std::FILE* input) {
  CRinexFrameReader frames(input);
  frames.Rewind();
  auto meas = std::make_unique<CKivoMEAS1B>();
  for (;;) {
    const CRinexFrameReader::Step step = frames.ReadBracketedMessage();
    if (step == CRinexFrameReader::Step::End) return false;
    if (step == CRinexFrameReader::Step::Frame && frames.FrameIs("[MEAS1B]") && meas->Decode(frames.Frame(), frames.FrameSize()))
      return true;
  }
}

void Meas1bToObsEpoch(const CKivoMEAS1B& message, ObsEpoch& epoch, double version) {
  double seconds = message.GetTimeOfWeekMs() / 1000.0;
  int week = message.GetWeek();
  // Moves a time just outside the week into the neighbouring one: week 2200 with 604800000 ms
  // becomes week 2201, second 0, and -500 ms becomes week 2199, second 604799.5. Only one week is
  // corrected.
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
  // The tables carry over from the previous epoch, so old flags must go before filling, or a
  // signal missing from this message would still look measured.
  epoch.gps.ClearValidity();
  epoch.glonass.ClearValidity();
  epoch.sbas.ClearValidity();
  const bool rinex211 = version - 2.10 > kVersionTolerance;

  const int count = message.GetMeasCount();
  for (int i = 0; i < count; ++i) {
    const MeasBlock& m = *message.GetMeasBlock(i);
    // Without a valid pseudorange the whole block is dropped, its carrier phase included.
    if (!m.IsPrValid()) continue;
    const std::uint8_t prn = m.GetPrn();
    const std::uint8_t type = m.GetMeasType();
    switch (m.GetSatType()) {
      case SAT_TYPE_GPS: {
        // Type 3, the L2 code, is taken only for versions above 2.10. Rejected types leave before
        // Get, so they do not touch the table.
        if (type > 3 || (type == 3 && !rinex211)) break;
        SatObservation& sat = epoch.gps.Get(prn, InitGpsSatObservation);
        if (type == 0) {
          epoch.hasData = 1;
          SetCode(sat.l1, m);
          SetPhase(sat.l1, m);
        } else if (type == 1) {
          // Only the P range is stored; the L1 phase comes from the type 0 block.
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
          // For version 2.10 the L2 code is left out, but the phase of the same block is still
          // kept.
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

// The words of the source must fit in GpsSubframeWords, as the copy checks no bounds. The
// transmission time is set after decoding, so the caller's value stands whatever the decoder
// wrote.
void ExtractGpsEphemeris(const CKivoEPHEM1B& message, GpsEphemeris& eph, double transmissionTime) {
  GpsSubframeWords words;
  const auto& source = message.GetGpsWords();
  std::copy(source.begin(), source.end(), words.begin());
  // The broadcast week has 10 bits; the message header's full week resolves it.
  DecodeGpsSubframes(words, message.GetSvId(), message.GetWeek(), eph);
  eph.transmissionTime = transmissionTime;
}

