#pragma once
// "[CHNLSTATUS1B]": the receiver's tracking status: a few receiver-wide values, one block per
// satellite in view and, under each, one block per tracking channel. Full layout (version 0) or
// compact bit-packed layout (versions 1 and 2, which differ in how the satellite is named).

#include "messages/KivoMessageBase.h"

#include <cstdint>
#include <vector>

class ChnlStatusChnlBlock {
 public:
  std::uint8_t GetChannelNumber() const { return m_byChNum; }
  // Bit 7 P1 valid, bits 0-6 the signal code.
  std::uint8_t GetCode() const { return m_byCode; }
  std::uint8_t GetChannelState() const { return m_byChSt; }
  std::uint8_t GetLoopBandwidth() const { return m_byLoopBw; }
  // Quarters of a dB-Hz.
  std::uint8_t GetCn0() const { return m_byChCn0; }
  // Hundredths.
  std::int8_t GetCostas() const { return m_cCostas; }
  std::uint8_t GetTimeout() const { return m_byChTmo; }
  std::uint8_t GetChannelMode() const { return m_byChMode; }
  std::uint8_t GetAllocation() const { return m_byChAlloc; }
  std::uint8_t GetChnlMM() const { return m_byChnlMM; }
  // Hz of the loop bandwidth code (50 .. 0.1), -1 for an unknown code.
  float GetLoopBandwidthHz() const;

  void SetChannelNumber(std::uint8_t v) { m_byChNum = v; }
  void SetCode(std::uint8_t v) { m_byCode = v; }
  void SetChannelState(std::uint8_t v) { m_byChSt = v; }
  void SetLoopBandwidth(std::uint8_t v) { m_byLoopBw = v; }
  void SetCn0(std::uint8_t v) { m_byChCn0 = v; }
  void SetCostas(std::int8_t v) { m_cCostas = v; }
  void SetTimeout(std::uint8_t v) { m_byChTmo = v; }
  void SetChannelMode(std::uint8_t v) { m_byChMode = v; }
  void SetAllocation(std::uint8_t v) { m_byChAlloc = v; }
  void SetChnlMM(std::uint8_t v) { m_byChnlMM = v; }

 private:
  std::uint8_t m_byChNum = 0;
  std::uint8_t m_byCode = 0;
  std::uint8_t m_byChSt = 0;
  std::uint8_t m_byLoopBw = 0;
  std::uint8_t m_byChCn0 = 0;
  std::int8_t m_cCostas = 0;
  std::uint8_t m_byChTmo = 0;
  std::uint8_t m_byChMode = 0;
  std::uint8_t m_byChAlloc = 0;
  std::uint8_t m_byChnlMM = 0;
};

class ChnlStatusSatBlock {
 public:
  std::uint8_t GetPrn() const { return m_byPrn; }
  // 0 GPS, 1 a further system, 2 SBAS, 3 GLONASS, 255 an identifier that names none.
  std::uint8_t GetSatType() const { return m_bySatType; }
  std::uint16_t GetAzimuth() const { return m_wAzimuth; }
  std::uint8_t GetElevation() const { return m_byElev; }
  std::uint8_t GetCorrAge() const { return m_byCorrAge; }
  std::uint8_t GetChnlBlockCount() const { return m_byChBlk; }
  // Throws std::out_of_range for an index outside the channel blocks.
  const ChnlStatusChnlBlock* GetChnlBlock(int index) const;

  void SetPrn(std::uint8_t v) { m_byPrn = v; }
  void SetSatType(std::uint8_t v) { m_bySatType = v; }
  void SetAzimuth(std::uint16_t v) { m_wAzimuth = v; }
  void SetElevation(std::uint8_t v) { m_byElev = v; }
  void SetCorrAge(std::uint8_t v) { m_byCorrAge = v; }
  void SetChnlBlockCount(std::uint8_t v) { m_byChBlk = v; }

 private:
  friend class CKivoCHNLSTATUS1B;
  // The first of this satellite's m_byChBlk channel blocks, in the message's list of all of them.
  const ChnlStatusChnlBlock* m_pChnlBlocks = nullptr;
  std::uint8_t m_byPrn = 0;
  std::uint8_t m_bySatType = 0;
  std::uint16_t m_wAzimuth = 0;
  std::uint8_t m_byElev = 0;
  std::uint8_t m_byCorrAge = 0;
  std::uint8_t m_byChBlk = 0;
};

class CKivoCHNLSTATUS1B : public CKivoMessageBase {
 public:
  CKivoCHNLSTATUS1B();

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetSatBlockCount() const { return m_d.m_byNumBlk; }
  // Throws std::out_of_range for an index outside the satellite blocks.
  const ChnlStatusSatBlock* GetSatBlock(int index) const {
    return &m_d.m_satellites.m_aSatBlocks.at(static_cast<std::size_t>(index));
  }
  std::uint8_t GetCoopTrk() const { return m_d.m_byCoopTrk; }
  std::uint32_t GetSatBitMask() const { return m_d.m_dwSatBitMask; }
  std::uint8_t GetCvCn0() const { return m_d.m_byCvCn0; }
  std::uint8_t GetCvState() const { return m_d.m_byCvState; }
  std::uint32_t GetCvChannel() const { return m_d.m_dwCvChnl; }
  std::uint8_t GetStartType() const { return m_d.m_byStartType; }
  std::uint8_t GetVisCount() const { return m_d.m_byVisCount; }
  std::uint8_t GetAlmAvail() const { return m_d.m_byAlmAvail; }
  std::uint8_t GetPosStatus() const { return m_d.m_byPosStatus; }

 private:
  struct Fields;
  bool DecodeFull(CKivoCursor& body, Fields& f) const;
  bool DecodeCompact(CKivoCursor& body, int version, Fields& f) const;

  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byNumBlk = 0;
    std::uint8_t m_byCoopTrk = 0;
    std::uint32_t m_dwSatBitMask = 0;
    std::uint8_t m_byCvCn0 = 0;
    std::uint8_t m_byCvState = 0;
    std::uint32_t m_dwCvChnl = 0;
    std::uint8_t m_byStartType = 0;
    std::uint8_t m_byAlmAvail = 0;
    std::uint8_t m_byVisCount = 0;
    std::uint8_t m_byPosStatus = 0;
    // The satellite blocks and, one satellite after the other, all their channel blocks: one list
    // for the message instead of one per satellite. A copy points its satellites at its own
    // channel blocks; a move keeps the lists' storage, and so the links.
    struct Satellites {
      std::vector<ChnlStatusSatBlock> m_aSatBlocks;
      std::vector<ChnlStatusChnlBlock> m_aChnlBlocks;

      Satellites() = default;
      Satellites(const Satellites& other) : m_aSatBlocks(other.m_aSatBlocks), m_aChnlBlocks(other.m_aChnlBlocks) {
        Link();
      }
      Satellites(Satellites&&) = default;
      Satellites& operator=(const Satellites& other) {
        m_aSatBlocks = other.m_aSatBlocks;
        m_aChnlBlocks = other.m_aChnlBlocks;
        Link();
        return *this;
      }
      Satellites& operator=(Satellites&&) = default;
      // Points each satellite block at its channel blocks.
      void Link();
    } m_satellites;
  };
  Fields m_d;
};

// Satellite type and number of a compact satellite identifier: 1-37 GPS, 38-61 GLONASS slots 1-24,
// 62-111 the further system (PRN id - 13), 120-138 SBAS; any other id gives type 255 and PRN 0.
void MapCompactSatelliteId(std::uint8_t id, std::uint8_t* satType, std::uint8_t* prn);
