#pragma once
// "[RTKSTATUS2B]": the RTK filter state and one block per satellite with its residuals, in a
// compact layout (layout version 1) and a full layout (every other version).
//
// The compact flag is sticky: an object that has decoded a version-1 message keeps using the
// compact layout.

#include "messages/KivoMessageBase.h"
#include "messages/KivoRTKSTATUS1B.h"

#include <array>
#include <cstdint>
#include <vector>

// One satellite block; the values are kept as sent and scaled by the accessors.
class CRTKSatStatus {
 public:
  std::uint8_t GetPrn() const { return m_byPrn; }
  std::uint8_t GetSatType() const { return m_bySatType; }
  std::uint32_t GetStatusBitMask() const { return m_dwStatusBitMask; }
  std::uint16_t GetAzim() const { return m_wAzim; }
  std::uint8_t GetElev() const { return m_byElev; }
  float GetCa() const { return static_cast<float>(m_nCa / 100.0); }
  float GetP1() const { return static_cast<float>(m_nP1 / 100.0); }
  float GetL1() const { return static_cast<float>(m_nL1 / 1024.0); }
  float GetP2() const { return static_cast<float>(m_nP2 / 100.0); }
  float GetL2() const { return static_cast<float>(m_nL2 / 1024.0); }
  float GetIono() const { return static_cast<float>(m_nIono / 1024.0); }
  float GetSigmaIono() const { return static_cast<float>(m_nSigmaIono / 1024.0); }

 private:
  friend class CKivoRTKSTATUS2B;

  std::uint8_t m_byPrn = 0;
  std::uint8_t m_bySatType = 0;
  std::uint32_t m_dwStatusBitMask = 0;
  std::uint16_t m_wAzim = 0;  // degrees
  std::uint8_t m_byElev = 0;  // degrees
  std::int16_t m_nCa = 0;  // 0.01
  std::int16_t m_nP1 = 0;  // 0.01
  std::int16_t m_nL1 = 0;  // 1/1024
  std::int16_t m_nP2 = 0;  // 0.01
  std::int16_t m_nL2 = 0;  // 1/1024
  std::int16_t m_nIono = 0;  // 1/1024
  std::int16_t m_nSigmaIono = 0;  // 1/1024
};

class CKivoRTKSTATUS2B : public CKivoMessageBase {
 public:
  CKivoRTKSTATUS2B();
  ~CKivoRTKSTATUS2B() override;

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t IsCompact() const { return m_d.m_byCompact; }
  // Filter byte fields, each masked in place.
  std::uint8_t GetKfPosState() const { return m_d.m_byFilter & 0x03; }
  std::uint8_t GetTropoState() const { return m_d.m_byFilter & 0x04; }
  std::uint8_t GetL1L2Offset() const { return m_d.m_byFilter & 0x08; }
  std::uint8_t GetKfNotInit() const { return m_d.m_byFilter & 0x80; }
  // By system index 0..2; std::out_of_range for any other.
  std::uint32_t GetL1Amb(int system) const { return m_d.m_adwL1Amb.at(static_cast<std::size_t>(system)); }
  std::uint32_t GetL2Amb(int system) const { return m_d.m_adwL2Amb.at(static_cast<std::size_t>(system)); }
  std::uint32_t GetIonoBit(int system) const { return m_d.m_adwIonoBit.at(static_cast<std::size_t>(system)); }
  double GetAccuracy() const { return m_d.m_wAccuracy / 100.0; }
  double GetRawAmbRatio() const { return m_d.m_wRawAmbRatio / 100.0; }
  double GetSmoothAmbRatio() const { return m_d.m_wSmoothAmbRatio / 100.0; }
  std::uint32_t GetResetCause() const { return m_d.m_dwResetCause; }
  std::uint32_t GetErrorCore() const { return m_d.m_dwErrorCore; }
  std::uint8_t GetPosModel() const { return m_d.m_byPosModel; }
  std::uint8_t GetMultipath() const { return m_d.m_byMultipath; }
  std::uint8_t GetTimeSync() const { return m_d.m_byTimeSync; }
  std::uint8_t GetRtkEnable() const { return m_d.m_byRtkEnable; }
  std::uint16_t GetAge() const { return m_d.m_wAge; }
  std::uint8_t GetAgeAr() const { return m_d.m_byAgeAr; }
  std::uint8_t GetNumSat() const { return m_d.m_byNumSat; }
  // Block i; std::out_of_range unless i < GetNumSat().
  const CRTKSatStatus* GetSatStatus(int i) const { return &m_d.m_aSatStatus.at(static_cast<std::size_t>(i)); }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byCompact = 0;
    std::uint8_t m_byFilter = 0;
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwL1Amb{};
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwL2Amb{};
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwIonoBit{};
    std::uint16_t m_wAccuracy = 0;
    std::uint16_t m_wRawAmbRatio = 0;
    std::uint16_t m_wSmoothAmbRatio = 0;
    std::uint32_t m_dwResetCause = 0;
    std::uint32_t m_dwErrorCore = 0;
    std::uint8_t m_byPosModel = 0;
    std::uint8_t m_byMultipath = 0;
    std::uint8_t m_byTimeSync = 0;
    std::uint8_t m_byRtkEnable = 0;
    std::uint16_t m_wAge = 0;
    std::uint8_t m_byAgeAr = 0;
    std::uint8_t m_byNumSat = 0;
    std::vector<CRTKSatStatus> m_aSatStatus;
  };
  Fields m_d;
};
