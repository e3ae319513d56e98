#pragma once
// "[PVT1B]" and "[PVT2B]": the receiver's position, velocity and time solution, in a full layout
// (doubles and floats) or a compact layout (scaled integers, bit fields and per-system masks of
// the satellites used). The values are kept in their wire form; every accessor answers in one
// unit whichever layout was decoded, and fields a layout does not carry read 0.

#include "messages/KivoMessageBase.h"

#include <cstdint>
#include <string>

class CKivoPVT1B : public CKivoMessageBase {
 public:
  CKivoPVT1B();

  bool Decode(const std::uint8_t* data, int length) override;

  static int Int24ToInt(const std::uint8_t bytes[3]);
  static std::uint8_t CountBits(std::uint32_t mask);

  std::uint8_t IsCompact() const { return m_d.m_byCompact; }
  std::uint8_t GetNavSts() const { return m_d.m_byCompact ? m_d.m_byNavSts : 0; }
  std::uint8_t GetNavSts2() const { return m_d.m_byCompact ? m_d.m_byNavSts2 : 0; }
  std::uint8_t GetNavModeByte() const { return m_d.m_byCompact ? m_d.m_byModeByte : 0; }
  std::uint8_t GetCompactNavStatus() const { return m_d.m_byCompact ? m_d.m_byCNavStatus : 0; }
  std::uint8_t GetNavStatus() const { return m_d.m_byCompact ? m_d.m_byCNavStatus : m_d.m_byNavStatus; }
  bool IsNavValid() const { return m_d.m_byCompact ? (m_d.m_byNavSts & 0x01) != 0 : m_d.m_byNavStatus == 1; }
  bool IsSetCorrApplied() const { return CompactBit(m_d.m_byNavSts, 1); }
  bool Is3D() const { return CompactBit(m_d.m_byNavSts, 2); }
  bool IsDualFreq() const { return CompactBit(m_d.m_byNavSts, 3); }
  std::uint8_t GetDatumId() const { return m_d.m_byCompact ? static_cast<std::uint8_t>(m_d.m_byNavSts >> 4) : m_d.m_byDatumId; }
  bool IsItrf2005() const { return CompactBit(m_d.m_byNavSts, 5); }
  bool IsGeoid99() const { return CompactBit(m_d.m_byNavSts, 6); }
  bool IsGgm02() const { return CompactBit(m_d.m_byNavSts, 7); }
  bool IsDopplerUsed() const { return CompactBit(m_d.m_byNavSts2, 0); }
  bool IsNavSts2Bit1() const { return CompactBit(m_d.m_byNavSts2, 1); }

  double GetLatitude() const;   // degrees
  double GetLongitude() const;  // degrees
  float GetHeight() const;      // m
  float GetGeoidSeparation() const;
  float GetLatDev() const;
  float GetLonDev() const;
  float GetHtDev() const;
  float GetNDop() const;
  float GetEDop() const;
  float GetUDop() const;
  float GetNVel() const;  // m/s
  float GetEVel() const;
  float GetUVel() const;
  std::uint8_t GetNumSatsTracked() const { return m_d.m_byCompact ? m_d.m_byCNumSatsTracked : m_d.m_byNumSatsTracked; }
  float GetCorrAge() const { return (m_d.m_byCompact ? m_d.m_wCCorrAge : m_d.m_wCorrAge) / 10.0f; }  // s
  std::uint16_t GetBaseSiteId() const { return m_d.m_byCompact ? m_d.m_wCBaseSiteId : m_d.m_wBaseSiteId; }
  std::uint8_t GetFom() const { return m_d.m_byCompact ? m_d.m_byFom : 0; }
  float GetNSetCorr() const;  // m
  float GetESetCorr() const;
  float GetUSetCorr() const;

  std::uint8_t GetSatMaskFlags() const { return m_d.m_byCompact ? m_d.m_bySatMaskFlags : 0; }
  bool IsGpsUsed() const { return CompactBit(m_d.m_bySatMaskFlags, 0); }
  bool IsGlonassUsed() const { return CompactBit(m_d.m_bySatMaskFlags, 1); }
  bool IsSatMaskFlagBit2() const { return CompactBit(m_d.m_bySatMaskFlags, 2); }
  bool IsSatMaskFlagBit3() const { return CompactBit(m_d.m_bySatMaskFlags, 3); }
  bool IsSbasUsed() const { return CompactBit(m_d.m_bySatMaskFlags, 4); }
  std::uint32_t GetGpsSatsUsedPos() const { return m_d.m_byCompact ? m_d.m_adwMasks[0] : m_d.m_dwGpsSatsUsedPos; }
  std::uint32_t GetGpsSatsUsedVel() const { return m_d.m_byCompact ? m_d.m_adwMasks[1] : m_d.m_dwGpsSatsUsedVel; }
  std::uint8_t GetGpsNumUsedPos() const { return m_d.m_byCompact ? m_d.m_abyCounts[0] : m_d.m_byGpsNumUsedPos; }
  std::uint8_t GetGpsNumUsedVel() const { return m_d.m_byCompact ? m_d.m_abyCounts[3] : m_d.m_byGpsNumUsedVel; }
  std::uint8_t GetCompactGpsNumUsedPos() const { return m_d.m_byCompact ? m_d.m_abyCounts[0] : 0; }
  std::uint8_t GetCompactGpsNumUsedVel() const { return m_d.m_byCompact ? m_d.m_abyCounts[3] : 0; }
  std::uint32_t GetGlnSatsUsedPos() const { return m_d.m_byCompact ? m_d.m_adwMasks[2] : 0; }
  std::uint32_t GetGlnSatsUsedVel() const { return m_d.m_byCompact ? m_d.m_adwMasks[3] : 0; }
  std::uint32_t GetWasSatsUsedPos() const { return m_d.m_byCompact ? m_d.m_adwMasks[4] : 0; }
  std::uint32_t GetWasSatsUsedVel() const { return m_d.m_byCompact ? m_d.m_adwMasks[5] : 0; }
  std::uint8_t GetGlnNumUsedPos() const { return m_d.m_byCompact ? m_d.m_abyCounts[1] : 0; }
  std::uint8_t GetGlnNumUsedVel() const { return m_d.m_byCompact ? m_d.m_abyCounts[4] : 0; }
  std::uint8_t GetWasNumUsedPos() const { return m_d.m_byCompact ? m_d.m_abyCounts[2] : 0; }
  std::uint8_t GetWasNumUsedVel() const { return m_d.m_byCompact ? m_d.m_abyCounts[5] : 0; }
  std::uint8_t GetNavMode() const { return m_d.m_byCompact ? static_cast<std::uint8_t>(m_d.m_byModeByte >> 4) : m_d.m_byNavMode; }
  std::uint8_t GetDgpsCorrSource() const {
    return m_d.m_byCompact ? static_cast<std::uint8_t>(m_d.m_byModeByte & 0x0F) : m_d.m_byDgpsCorrSource;
  }
  // Whether the solution used corrections: a compact solution's mode is not "Non differential",
  // a full one's correction source is not "non-differential".
  bool IsDifferential() const { return m_d.m_byCompact ? GetNavMode() != 0 : m_d.m_byDgpsCorrSource != 0; }

  float GetVdop() const { return GetUDop(); }
  float GetHdop() const;
  float GetPdop() const;
  // Ground speed: north and east only.
  float GetSpeed() const;
  // Degrees clockwise from north (-180..180). Below 0.01 m/s on both axes the course last computed
  // by any PVT object is kept, since views decode each message into a new object.
  float GetCourse() const;
  std::string GetDatumText() const;
  std::string GetGeoidText() const;

 private:
  bool CompactBit(std::uint8_t byte, int bit) const { return m_d.m_byCompact && ((byte >> bit) & 1); }
  struct Fields;
  bool DecodeBody(CKivoCursor& body, Fields& f) const;
  bool DecodeFull(CKivoCursor& body, Fields& f) const;
  bool DecodeCompact(CKivoCursor& body, bool withNavSts2, Fields& f) const;

  // What Decode reads from the body; a refused message resets it (see CKivoMessageBase).
  struct Fields {
    // Full layout.
    std::uint8_t m_byNavStatus = 0;
    std::uint8_t m_byDatumId = 0;
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
    float m_fHeight = 0, m_fGeoidSeparation = 0, m_fLatDev = 0, m_fLonDev = 0, m_fHtDev = 0;
    float m_fNDop = 0, m_fEDop = 0, m_fUDop = 0, m_fNVel = 0, m_fEVel = 0, m_fUVel = 0;
    std::uint8_t m_byGpsNumUsedPos = 0;
    std::uint32_t m_dwGpsSatsUsedPos = 0;
    std::uint8_t m_byGpsNumUsedVel = 0;
    std::uint32_t m_dwGpsSatsUsedVel = 0;
    std::uint8_t m_byNumSatsTracked = 0;
    std::uint8_t m_byNavMode = 0;
    std::uint8_t m_byDgpsCorrSource = 0;
    std::uint16_t m_wCorrAge = 0;
    std::uint16_t m_wBaseSiteId = 0;
    float m_fNSetCorr = 0, m_fESetCorr = 0, m_fUSetCorr = 0;
    std::uint8_t m_byCompact = 0;
    // Compact layout.
    std::uint8_t m_byNavSts = 0;
    std::uint8_t m_byNavSts2 = 0;
    std::int32_t m_nLatitude = 0;
    std::int32_t m_nLongitude = 0;
    std::uint8_t m_byFraction = 0;
    std::int32_t m_nHeight = 0;
    std::uint8_t m_abGeoidSeparation[3] = {};
    std::uint16_t m_wLatDev = 0, m_wLonDev = 0, m_wHtDev = 0;
    std::uint8_t m_byNDop = 0, m_byEDop = 0, m_byUDop = 0;
    std::uint8_t m_abNVel[3] = {}, m_abEVel[3] = {}, m_abUVel[3] = {};
    std::uint8_t m_byCNumSatsTracked = 0;
    std::uint8_t m_byModeByte = 0;
    std::uint16_t m_wCCorrAge = 0;
    std::uint16_t m_wCBaseSiteId = 0;
    std::uint8_t m_byFom = 0;
    std::uint8_t m_byCNavStatus = 0;
    std::int16_t m_sNSetCorr = 0, m_sESetCorr = 0, m_sUSetCorr = 0;
    std::uint8_t m_bySatMaskFlags = 0;
    // GPS position, GPS velocity, GLONASS position, GLONASS velocity, SBAS position, SBAS velocity.
    std::uint32_t m_adwMasks[6] = {};
    // Position GPS, GLONASS, SBAS, then velocity GPS, GLONASS, SBAS.
    std::uint8_t m_abyCounts[6] = {};
  };
  Fields m_d;
};

// "Nav OK: " with the texts of the correction source and the solution mode (full-layout codes).
std::string FormatDgpsModeText(std::uint8_t navMode, std::uint8_t corrSource);
// "Solution not available: " with the reason for nav_status 2..10.
std::string FormatNavFailText(std::uint8_t status);
// The text of the compact mode byte.
std::string FormatNavSolutionText(std::uint8_t modeByte);
// The RTK correction format, such as ":CMR Plus".
std::string FormatRtkFormatText(std::uint8_t code);
