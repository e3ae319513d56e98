#pragma once
// "[CVSTATUS1B]": the state of the Corvanta correction channel.

#include "messages/KivoMessageBase.h"

#include <cstdint>

class CKivoCVSTATUS1B : public CKivoMessageBase {
 public:
  CKivoCVSTATUS1B();

  bool Decode(const std::uint8_t* data, int length) override;

  // The correction satellite's id: the whole channel word up to layout version 1, its bits 22-31
  // from version 2 on.
  std::uint32_t GetChannel() const { return m_d.m_dwChannel; }
  // The whole word up to version 1, its bits 0-20 from version 2 on.
  std::uint32_t GetChannelDetail() const { return m_d.m_dwChannelDetail; }
  std::uint8_t GetBeam() const { return m_d.m_byBeam; }
  std::uint8_t GetSignalStatus() const { return m_d.m_bySignalStatus; }
  // Quarter units.
  float GetSignalStrength() const { return m_d.m_fSignalStrength; }
  float GetAgc() const { return m_d.m_fAgc; }
  float GetGood() const { return m_d.m_fGood; }
  float GetIdle() const { return m_d.m_fIdle; }
  float GetFrequencyOffset() const { return m_d.m_fFrequencyOffset; }
  std::uint32_t GetResync() const { return m_d.m_dwResync; }
  // Layout version 1 only; 0 otherwise.
  std::uint32_t GetChannelStep() const { return m_d.m_dwChannelStep; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint32_t m_dwChannel = 0;
    std::uint32_t m_dwChannelDetail = 0;
    std::uint8_t m_byBeam = 0;
    std::uint8_t m_bySignalStatus = 0;
    float m_fSignalStrength = 0.0f;
    float m_fAgc = 0.0f;
    float m_fGood = 0.0f;
    float m_fIdle = 0.0f;
    std::uint32_t m_dwResync = 0;
    float m_fFrequencyOffset = 0.0f;
    std::uint32_t m_dwChannelStep = 0;
  };
  Fields m_d;
};
