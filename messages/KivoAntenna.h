#pragma once
// The receiver's ASCII reply "[ANTENNAHEIGHT]": "OFF", or "ON" with the phase-centre height, the
// slant range and the antenna body radius in millimetres.

#include "messages/KivoMessageBase.h"

#include <cstdint>

class KivoAntenna : public CKivoMessageBase {
 public:
  KivoAntenna();

  // Reads the reply text within length bytes (up to a zero byte). False, fields unchanged, for a
  // reply that is neither "OFF" without a following "," nor "ON" with three comma-separated values.
  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t IsOn() const { return m_d.m_byOn; }
  std::int16_t GetPhaseCenterHeight() const { return m_d.m_sPhaseCenterHeight; }
  std::int16_t GetAntennaRadius() const { return m_d.m_sAntennaRadius; }
  std::int16_t GetSlantRange() const { return m_d.m_sSlantRange; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byOn = 0;
    std::int16_t m_sPhaseCenterHeight = 0;
    std::int16_t m_sAntennaRadius = 0;
    std::int16_t m_sSlantRange = 0;
  };
  Fields m_d;
};
