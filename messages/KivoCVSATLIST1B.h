#pragma once
// "[CVSATLIST1B]": the Corvanta correction satellites with their longitudes and flags.

#include "messages/KivoMessageBase.h"

#include <cstdint>
#include <vector>

class CvSatBlock {
 public:
  std::uint16_t GetSatId() const { return m_wSatId; }
  double GetLongitude() const { return m_dLongitude; }  // degrees
  std::uint8_t GetLook() const { return m_byLook; }
  std::uint8_t GetMode() const { return m_byMode; }

  void SetSatId(std::uint16_t v) { m_wSatId = v; }
  void SetLongitude(double v) { m_dLongitude = v; }
  void SetLook(std::uint8_t v) { m_byLook = v; }
  void SetMode(std::uint8_t v) { m_byMode = v; }

 private:
  std::uint16_t m_wSatId = 0;
  double m_dLongitude = 0.0;
  std::uint8_t m_byLook = 0;
  std::uint8_t m_byMode = 0;
};

class CKivoCVSATLIST1B : public CKivoMessageBase {
 public:
  CKivoCVSATLIST1B();

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetSatBlockCount() const { return m_d.m_bySatCount; }
  // Throws std::out_of_range for an index outside the list.
  const CvSatBlock* GetSatBlock(int index) const { return &m_d.m_aSatBlocks.at(static_cast<std::size_t>(index)); }
  void SetSatBlockCount(std::uint8_t count) { m_d.m_bySatCount = count; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::vector<CvSatBlock> m_aSatBlocks;
    std::uint8_t m_bySatCount = 0;
  };
  Fields m_d;
};
