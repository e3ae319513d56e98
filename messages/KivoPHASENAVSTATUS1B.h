#pragma once
// "[PHASENAVSTATUS1B]": the carrier-phase (precise) solution state with per-satellite ambiguity
// data, in a compact layout (layout version 1) and a full layout (every other version).
//
// The compact flag is sticky, as for "[CODENAVSTATUS1B]".

#include "messages/KivoMessageBase.h"

#include <array>
#include <cstdint>
#include <vector>

// One satellite block; the value fields are kept as sent (thousandths).
class CPhaseNavSatStatus {
 public:
  std::uint8_t GetPrn() const { return m_byPrn; }
  std::uint8_t GetSatType() const { return m_bySatType; }
  std::uint32_t GetSatStatus() const { return m_dwSatStatus; }
  std::uint16_t GetAzimuth() const { return m_wAzimuth; }
  std::uint16_t GetElevation() const { return m_wElev; }
  std::int16_t GetRcCode() const { return m_nRcCode; }
  std::int16_t GetRcPhase() const { return m_nRcPhase; }
  std::int16_t GetAmb() const { return m_nAmb; }
  std::uint16_t GetAmbSigma() const { return m_wAmbSigma; }
  std::int16_t GetDgpsCorr() const { return m_nDgpsCorr; }
  std::int16_t GetIonoCorr() const { return m_nIonoCorr; }
  std::uint16_t GetCorrAge() const { return m_wCorrAge; }

 private:
  friend class CKivoPHASENAVSTATUS1B;

  std::uint8_t m_byPrn = 0;
  std::uint8_t m_bySatType = 0;
  std::uint32_t m_dwSatStatus = 0;
  std::uint16_t m_wAzimuth = 0;  // degrees
  std::uint16_t m_wElev = 0;  // degrees
  std::int16_t m_nRcCode = 0;
  std::int16_t m_nRcPhase = 0;
  std::int16_t m_nAmb = 0;
  std::uint16_t m_wAmbSigma = 0;
  std::int16_t m_nDgpsCorr = 0;
  std::int16_t m_nIonoCorr = 0;
  std::uint16_t m_wCorrAge = 0;
};

class CKivoPHASENAVSTATUS1B : public CKivoMessageBase {
 public:
  CKivoPHASENAVSTATUS1B();
  ~CKivoPHASENAVSTATUS1B() override;

  // False for a body shorter than its header or than the satellite blocks it announces.
  bool Decode(const std::uint8_t* data, int length) override;

  bool IsCompact() const { return m_d.m_dwCompact != 0; }
  double GetLatitude() const { return m_d.m_dLatitude; }
  double GetLongitude() const { return m_d.m_dLongitude; }
  double GetHeight() const { return m_d.m_dHeight; }
  float GetRmsN() const { return m_d.m_fRmsN; }
  float GetRmsE() const { return m_d.m_fRmsE; }
  float GetRmsU() const { return m_d.m_fRmsU; }
  std::uint16_t GetFilterTime() const { return m_d.m_wFilterTime; }
  std::uint8_t GetAmbProcCount() const { return m_d.m_byAmbProcCount; }
  std::uint8_t GetCodeUsedNum() const { return m_d.m_byCodeUsedNum; }
  std::uint8_t GetPhaseUsedNum() const { return m_d.m_byPhaseUsedNum; }
  std::uint8_t GetRoveUsedNum() const { return m_d.m_byRoveUsedNum; }
  // The words (three in the compact layout, one in the full) and the byte that follow the counts.
  std::uint32_t GetSpareWord(int i) const { return m_d.m_adwSpareWords.at(static_cast<std::size_t>(i)); }
  std::uint8_t GetSpareByte() const { return m_d.m_bySpareByte; }
  std::uint8_t GetErrorCode() const { return m_d.m_byErrorCode; }
  std::uint8_t GetKfState() const { return m_d.m_byKfState; }
  std::uint8_t GetMinAge() const { return m_d.m_byMinAge; }
  std::uint32_t GetGpsAmbSet() const { return m_d.m_dwGpsAmbSet; }
  std::uint32_t GetGlnAmbSet() const { return m_d.m_dwGlnAmbSet; }
  std::uint32_t GetWasAmbSet() const { return m_d.m_dwWasAmbSet; }
  float GetFormalScale() const { return m_d.m_fFormalScale; }
  float GetTropo() const { return m_d.m_fTropo; }
  float GetTropoSigma() const { return m_d.m_fTropoSigma; }
  std::uint16_t GetQuickStartMode() const { return m_d.m_wQuickStartMode; }
  std::uint16_t GetStartStatus() const { return m_d.m_wStartStatus; }
  std::uint16_t GetQrxDelayTime() const { return m_d.m_wQrxDelayTime; }
  std::uint8_t GetNumSatBlocks() const { return m_d.m_byNumSatBlocks; }
  // Block n; std::out_of_range unless n < GetNumSatBlocks().
  const CPhaseNavSatStatus* GetSatBlock(int n) const { return &m_d.m_aSatBlocks.at(static_cast<std::size_t>(n)); }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint32_t m_dwCompact = 0;
    double m_dLatitude = 0.0;  // degrees
    double m_dLongitude = 0.0;
    double m_dHeight = 0.0;  // m
    float m_fRmsN = 0.0f;  // m
    float m_fRmsE = 0.0f;
    float m_fRmsU = 0.0f;
    std::uint16_t m_wFilterTime = 0;
    std::uint8_t m_byAmbProcCount = 0;
    std::uint8_t m_byCodeUsedNum = 0;
    std::uint8_t m_byPhaseUsedNum = 0;
    std::uint8_t m_byRoveUsedNum = 0;
    std::array<std::uint32_t, 3> m_adwSpareWords{};
    std::uint8_t m_bySpareByte = 0;
    std::uint8_t m_byErrorCode = 0;
    std::uint8_t m_byKfState = 0;
    std::uint8_t m_byMinAge = 0;
    std::uint32_t m_dwGpsAmbSet = 0;
    std::uint32_t m_dwGlnAmbSet = 0;
    std::uint32_t m_dwWasAmbSet = 0;
    float m_fFormalScale = 0.0f;
    float m_fTropo = 0.0f;
    float m_fTropoSigma = 0.0f;
    std::uint16_t m_wQuickStartMode = 0;
    std::uint16_t m_wStartStatus = 0;
    std::uint16_t m_wQrxDelayTime = 0;
    std::uint8_t m_byNumSatBlocks = 0;
    std::vector<CPhaseNavSatStatus> m_aSatBlocks;
  };
  Fields m_d;
};
