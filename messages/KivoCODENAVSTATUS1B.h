#pragma once
// "[CODENAVSTATUS1B]": the code-based solution with per-satellite residuals and corrections, in a
// compact layout (layout version 1) and a full layout (every other version).
//
// The compact flag is sticky: once an object has decoded a version-1 message it keeps decoding
// with the compact layout.

#include "messages/KivoMessageBase.h"

#include <cstdint>
#include <vector>

class CCodeNavSatStatus {
 public:
  std::uint8_t GetPrn() const { return m_byPrn; }
  std::uint8_t GetSatType() const { return m_bySatType; }
  std::uint32_t GetSatStatus() const { return m_dwSatStatus; }
  std::uint16_t GetAzimuth() const { return m_wAzimuth; }
  std::uint16_t GetElevation() const { return m_wElevation; }
  float GetMeasUncertainty() const { return m_fMeasUncertainty; }
  float GetPrefitResid() const { return m_fPrefitResid; }
  float GetPostfitResid() const { return m_fPostfitResid; }
  std::uint16_t GetSmoothCount() const { return m_wSmoothCount; }
  float GetSmoothCorr() const { return m_fSmoothCorr; }
  float GetIonoCorr() const { return m_fIonoCorr; }
  float GetDgpsCorr() const { return m_fDgpsCorr; }
  float GetDgpsAge() const { return m_fDgpsAge; }

 private:
  friend class CKivoCODENAVSTATUS1B;

  std::uint8_t m_byPrn = 0;
  std::uint8_t m_bySatType = 0;
  std::uint32_t m_dwSatStatus = 0;
  std::uint16_t m_wAzimuth = 0;  // degrees
  std::uint16_t m_wElevation = 0;  // degrees
  float m_fMeasUncertainty = 0.0f;  // m
  float m_fPrefitResid = 0.0f;
  float m_fPostfitResid = 0.0f;
  std::uint16_t m_wSmoothCount = 0;
  float m_fSmoothCorr = 0.0f;
  float m_fIonoCorr = 0.0f;
  float m_fDgpsCorr = 0.0f;
  float m_fDgpsAge = 0.0f;  // s
};

class CKivoCODENAVSTATUS1B : public CKivoMessageBase {
 public:
  CKivoCODENAVSTATUS1B();
  ~CKivoCODENAVSTATUS1B() override;

  bool Decode(const std::uint8_t* data, int length) override;

  bool IsCompact() const { return m_d.m_dwCompact != 0; }
  // Degrees and metres for either layout.
  double GetLatitude() const;
  double GetLongitude() const;
  double GetHeight() const;
  std::uint8_t GetStatusByte() const { return m_d.m_byStatusByte; }
  std::uint8_t GetDgpsMode() const { return m_d.m_byDgpsMode; }
  std::uint32_t GetGpsCorrSet() const { return m_d.m_dwGpsCorrSet; }
  std::uint32_t GetGpsUsed() const { return m_d.m_dwGpsUsed; }
  std::uint8_t GetNumSats() const { return m_d.m_byNumSats; }
  // The compact layout's position as sent: 1/2048 arcsecond, the fraction byte (high nibble
  // latitude, low nibble longitude, 1/32768 arcsecond) and millimetres.
  std::int32_t GetCompactLatitude() const { return m_d.m_nCompactLatitude; }
  std::int32_t GetCompactLongitude() const { return m_d.m_nCompactLongitude; }
  std::uint8_t GetCompactFraction() const { return m_d.m_byCompactFraction; }
  std::int32_t GetCompactHeight() const { return m_d.m_nCompactHeight; }
  // The GLONASS and SBAS masks travel in the compact layout only; 0 otherwise.
  std::uint32_t GetGlnUsed() const { return IsCompact() ? m_d.m_dwGlnUsed : 0; }
  std::uint32_t GetWasUsed() const { return IsCompact() ? m_d.m_dwWasUsed : 0; }
  std::uint32_t GetGlnCorrSet() const { return IsCompact() ? m_d.m_dwGlnCorrSet : 0; }
  std::uint32_t GetWasCorrSet() const { return IsCompact() ? m_d.m_dwWasCorrSet : 0; }
  // Block n; std::out_of_range unless n < the number of blocks.
  const CCodeNavSatStatus* GetSatBlock(int n) const { return &m_d.m_aSatBlocks.at(static_cast<std::size_t>(n)); }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint32_t m_dwCompact = 0;
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
    double m_dHeight = 0.0;
    std::uint8_t m_byStatusByte = 0;
    std::uint8_t m_byDgpsMode = 0;
    std::uint32_t m_dwGpsCorrSet = 0;
    std::uint32_t m_dwGpsUsed = 0;
    std::uint8_t m_byNumSats = 0;
    std::int32_t m_nCompactLatitude = 0;
    std::int32_t m_nCompactLongitude = 0;
    std::uint8_t m_byCompactFraction = 0;
    std::int32_t m_nCompactHeight = 0;
    std::uint32_t m_dwGlnUsed = 0;
    std::uint32_t m_dwWasUsed = 0;
    std::uint32_t m_dwGlnCorrSet = 0;
    std::uint32_t m_dwWasCorrSet = 0;
    std::vector<CCodeNavSatStatus> m_aSatBlocks;
  };
  Fields m_d;
};
