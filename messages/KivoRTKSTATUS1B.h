#pragma once
// "[RTKSTATUS1B]": the state of the RTK engine (solution mode, reference station, satellite
// counts, ambiguity search, per-system ambiguity masks, base vector, correction age), in a
// compact layout (layout version 1) and a full layout (every other version).
//
// The compact flag is sticky: an object that has decoded a version-1 message keeps using the
// compact layout.

#include "messages/KivoMessageBase.h"

#include <array>
#include <cstdint>

// Index of the per-system arrays of the RTK status messages.
constexpr int RTK_SYSTEM_GPS = 0;
constexpr int RTK_SYSTEM_GLONASS = 1;
constexpr int RTK_SYSTEM_SBAS = 2;
constexpr int RTK_SYSTEM_COUNT = 3;

class CKivoRTKSTATUS1B : public CKivoMessageBase {
 public:
  CKivoRTKSTATUS1B();
  ~CKivoRTKSTATUS1B() override;

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t IsCompact() const { return m_d.m_byCompact; }
  std::uint8_t GetNavStatus() const { return m_d.m_byCompact ? m_d.m_byCompactNavStatus : m_d.m_byNavStatus; }
  std::uint8_t GetPosSolMode() const { return m_d.m_byCompact ? static_cast<std::uint8_t>(m_d.m_byCompactMode >> 4) : m_d.m_byPosSolMode; }
  std::uint8_t GetDgpsMode() const { return m_d.m_byCompact ? static_cast<std::uint8_t>(m_d.m_byCompactMode & 0x0F) : m_d.m_byDgpsMode; }
  // The compact layout's system-presence byte: bit 0 GPS, bit 1 GLONASS, bit 4 SBAS.
  std::uint8_t GetSystemPresence() const { return m_d.m_byCompactSystems; }
  std::uint16_t GetRefStnId() const { return m_d.m_wRefStnId; }
  std::uint16_t GetNumSatTrackBase() const { return m_d.m_wNumSatTrackBase; }
  std::uint16_t GetNumSatTrackRover() const { return m_d.m_wNumSatTrackRover; }
  std::uint16_t GetNumUsedL1() const { return m_d.m_wNumUsedL1; }
  std::uint16_t GetNumUsedL2() const { return m_d.m_wNumUsedL2; }
  std::uint16_t GetSearchFlag() const { return m_d.m_wSearchFlag; }
  std::uint32_t GetSearchDuration() const { return m_d.m_dwSearchDuration; }
  // By system index 0..2; std::out_of_range for any other.
  std::uint32_t GetL1Amb(int system) const { return m_d.m_adwL1Amb.at(static_cast<std::size_t>(system)); }
  std::uint32_t GetL2Amb(int system) const { return m_d.m_adwL2Amb.at(static_cast<std::size_t>(system)); }
  std::uint32_t GetWlAmb(int system) const { return m_d.m_adwWlAmb.at(static_cast<std::size_t>(system)); }
  // 1/2048 m, as sent.
  std::int32_t GetBaseN() const { return m_d.m_nBaseN; }
  std::int32_t GetBaseE() const { return m_d.m_nBaseE; }
  std::int32_t GetBaseU() const { return m_d.m_nBaseU; }
  // 0.01 s, as sent.
  std::uint16_t GetCorrAge() const { return m_d.m_wCorrAge; }

 private:
  bool DecodeCompact(CKivoCursor& body);
  bool DecodeFull(CKivoCursor& body);

  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byCompact = 0;
    std::uint8_t m_byCompactNavStatus = 0;
    std::uint8_t m_byCompactMode = 0;
    std::uint8_t m_byCompactSystems = 0;
    std::uint8_t m_byNavStatus = 0;
    std::uint8_t m_byPosSolMode = 0;
    std::uint8_t m_byDgpsMode = 0;
    std::uint16_t m_wRefStnId = 0;
    std::uint16_t m_wNumSatTrackBase = 0;
    std::uint16_t m_wNumSatTrackRover = 0;
    std::uint16_t m_wNumUsedL1 = 0;
    std::uint16_t m_wNumUsedL2 = 0;
    std::uint16_t m_wSearchFlag = 0;
    std::uint32_t m_dwSearchDuration = 0;
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwL1Amb{};
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwL2Amb{};
    std::array<std::uint32_t, RTK_SYSTEM_COUNT> m_adwWlAmb{};
    std::int32_t m_nBaseN = 0;
    std::int32_t m_nBaseE = 0;
    std::int32_t m_nBaseU = 0;
    std::uint16_t m_wCorrAge = 0;
  };
  Fields m_d;
};
