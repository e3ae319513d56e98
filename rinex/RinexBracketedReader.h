#pragma once
// Reading a log of bracketed binary messages for RINEX: [MEAS1B] measurements become epochs,
// [EPHEM1B] ephemerides GPS and GLONASS records, the first valid [PVT1B] the marker position, and
// [ALM1B] almanacs the GPS ionosphere and UTC parameters and the GLONASS frequency channels and
// system-time correction.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "rinex/RinexFrameReader.h"
#include "rinex/RinexLogReader.h"

class CKivoALM1B;
class CKivoMessageBase;
class CKivoEPHEM1B;
class CKivoMEAS1B;
class CKivoPVT1B;

class CRinexBracketedReader : public RinexLogReader {
 public:
  // version: the RINEX version written, which decides whether L2 C ranges are read.
  CRinexBracketedReader(std::FILE* file, double version);
  ~CRinexBracketedReader() override;

  void Rewind(unsigned wants) override;
  void SetWants(unsigned wants) override { m_wants = wants; }
  void Next(RinexLogItem& item) override;
  ObsEpoch& Epoch() override { return m_epoch; }
  std::int64_t Position() const override { return m_frames.Position(); }
  std::int64_t SkippedFrames() const override { return m_frames.SkippedFrames(); }
  std::int64_t SkippedBytes() const override { return m_frames.SkippedBytes(); }

 private:
  // Fills item from the frame just read; false when the frame gives no item.
  bool Take(RinexLogItem& item);
  // Decodes the frame just read into message; a refusal counts the frame as skipped.
  bool DecodeFrame(CKivoMessageBase& message);

  CRinexFrameReader m_frames;
  double m_dVersion;
  unsigned m_wants = 0;
  ObsEpoch m_epoch;
  std::unique_ptr<CKivoMEAS1B> m_pMeas;
  std::unique_ptr<CKivoEPHEM1B> m_pEphem;
  std::unique_ptr<CKivoPVT1B> m_pPvt;
  std::unique_ptr<CKivoALM1B> m_pAlm;
};

// Whether the log holds a sound, decodable "[MEAS1B]" frame anywhere (else it is read as a legacy
// log). Leaves the file position where the search stopped.
bool IsBracketedLog(std::FILE* input);

// Fills the epoch from a decoded [MEAS1B] (version: the RINEX version, which decides L2 C).
void Meas1bToObsEpoch(const CKivoMEAS1B& message, ObsEpoch& epoch, double version);
void ExtractGpsEphemeris(const CKivoEPHEM1B& message, GpsEphemeris& eph, double transmissionTime);
