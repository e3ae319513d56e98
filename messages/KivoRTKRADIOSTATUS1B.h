#pragma once
// "[RTKRADIOSTATUS1B]": the state of the RTK radio link and of the base station it hears.

#include "messages/KivoMessageBase.h"

#include <cstdint>

class CKivoRTKRADIOSTATUS1B : public CKivoMessageBase {
 public:
  CKivoRTKRADIOSTATUS1B();

  // False for a body shorter than its fields (29 bytes from layout version 1 on, else 28).
  bool Decode(const std::uint8_t* data, int length) override;

  // The body's first byte: the radio kind (1 a 900 MHz radio, 2 an 869 MHz radio).
  std::uint8_t GetRadioKind() const { return m_d.m_byRadioKind; }
  // 1, 2 "Linear/Corner"; 3 "Repeater"; 4, 5 "GPS Reference".
  std::uint8_t GetRadioMode() const { return m_d.m_byRadioMode; }
  std::uint16_t GetNetworkId() const { return m_d.m_wNetworkId; }
  std::uint8_t GetRadioChannel() const { return m_d.m_byRadioChannel; }
  std::uint16_t GetDataReceivedPercent() const { return m_d.m_wDataReceived; }
  std::uint8_t GetSatCorrections() const { return m_d.m_bySatCorrections; }
  // 1 when the connection kind means something.
  std::uint8_t GetConnectionValid() const { return m_d.m_byConnectionValid; }
  // 0 "No Status" .. 8 "Waiting for Nav Solution".
  std::uint8_t GetBaseStatus() const { return m_d.m_byBaseStatus; }
  std::uint16_t GetLocationNumber() const { return m_d.m_wLocationNumber; }
  float GetBaseDistance() const { return m_d.m_fBaseDistance; }    // m
  float GetBaseDirection() const { return m_d.m_fBaseDirection; }  // degrees
  // 1 "Connected to Base", 2 "Connected to Repeater".
  std::uint8_t GetConnectionKind() const { return m_d.m_byConnectionKind; }
  // Layout version 1 and later; 0 before. Users add it to GetSatCorrections().
  std::uint8_t GetSatCorrectionsExtra() const { return m_d.m_bySatCorrectionsExtra; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byRadioKind = 0;
    std::uint8_t m_byRadioMode = 0;
    std::uint16_t m_wNetworkId = 0;
    std::uint8_t m_byRadioChannel = 0;
    std::uint16_t m_wDataReceived = 0;
    std::uint8_t m_bySatCorrections = 0;
    std::uint8_t m_byConnectionValid = 0;
    std::uint8_t m_byBaseStatus = 0;
    std::uint16_t m_wLocationNumber = 0;
    float m_fBaseDistance = 0.0f;
    float m_fBaseDirection = 0.0f;
    std::uint8_t m_byConnectionKind = 0;
    std::uint8_t m_bySatCorrectionsExtra = 0;
  };
  Fields m_d;
};
