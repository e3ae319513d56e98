#pragma once
// "[MBRTK1B]": the moving-base RTK solution: heading, baseline, velocity and latencies.

#include "messages/KivoMessageBase.h"

#include <cstdint>

class CKivoMBRTK1B : public CKivoMessageBase {
 public:
  CKivoMBRTK1B();

  // False unless the body holds 49 bytes. Floats that are not finite read 0.
  bool Decode(const std::uint8_t* data, int length) override;

  std::uint32_t GetTow() const { return m_d.m_dwTow; }  // ms
  std::uint16_t GetBaseId() const { return m_d.m_wBaseId; }
  std::uint8_t IsNavValid() const { return m_d.m_byStatus & 0x01; }
  std::uint8_t Is3D() const { return (m_d.m_byStatus >> 1) & 0x01; }
  std::uint8_t GetRtkMode() const { return (m_d.m_byStatus >> 2) & 0x03; }
  std::uint8_t GetNavMode() const { return (m_d.m_byStatus >> 4) & 0x07; }
  std::uint8_t IsAmbFixed() const { return (m_d.m_byStatus >> 7) & 0x01; }
  float GetHeading() const { return m_d.m_fHeading; }  // degrees
  float GetHeadingRms() const { return m_d.m_fHeadingRms; }
  float GetBaselineNorth() const { return m_d.m_fBaselineNorth; }  // m
  float GetBaselineEast() const { return m_d.m_fBaselineEast; }
  float GetBaselineUp() const { return m_d.m_fBaselineUp; }
  std::uint16_t GetRmsNorth() const { return m_d.m_wRmsNorth; }  // mm
  std::uint16_t GetRmsEast() const { return m_d.m_wRmsEast; }
  std::uint16_t GetRmsUp() const { return m_d.m_wRmsUp; }
  float GetVelNorth() const { return m_d.m_fVelNorth; }  // m/s
  float GetVelEast() const { return m_d.m_fVelEast; }
  float GetVelUp() const { return m_d.m_fVelUp; }
  std::uint16_t GetRtkLatency() const { return m_d.m_wRtkLatency; }  // ms
  std::uint16_t GetBaseLatency() const { return m_d.m_wBaseLatency; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint32_t m_dwTow = 0;
    std::uint16_t m_wBaseId = 0;
    std::uint8_t m_byStatus = 0;
    float m_fHeading = 0, m_fHeadingRms = 0;
    float m_fBaselineNorth = 0, m_fBaselineEast = 0, m_fBaselineUp = 0;
    std::uint16_t m_wRmsNorth = 0, m_wRmsEast = 0, m_wRmsUp = 0;
    float m_fVelNorth = 0, m_fVelEast = 0, m_fVelUp = 0;
    std::uint16_t m_wRtkLatency = 0, m_wBaseLatency = 0;
  };
  Fields m_d;
};
