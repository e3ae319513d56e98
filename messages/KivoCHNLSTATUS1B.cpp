/*
 * Unpacks the tracking status into a fresh Fields object and moves it into the message only when
 * the whole body has been read, so a refused message changes no field. The version picks the
 * byte-wide or the bit-packed reader, and both append every channel block to one shared list in
 * satellite order. Link then turns the per-satellite counts into pointers into that list, so it
 * has to run after the last block is appended.
 */
#include "messages/KivoCHNLSTATUS1B.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
constexpr int kFullHeader = 12, kFullSat = 7, kFullChnl = 8;
constexpr int kCompactHeader = 9, kCompactSat = 4, kCompactChnl = 6;
}  // namespace

float ChnlStatusChnlBlock::GetLoopBandwidthHz() const {
  static const float kHz[] = {50.0f, 25.0f, 20.0f, 10.0f, 5.0f, 2.5f, 1.0f, 0.5f, 0.25f, 0.125f, 0.1f};
  // The table covers codes 0 to 10. The compact layout sends three bits, so it reaches only codes
  // 0 to 7, 50 Hz down to 0.5 Hz.
  return m_byLoopBw < std::size(kHz) ? kHz[m_byLoopBw] : -1.0f;
}

// The ranges leave gaps: 0, 112 to 119 and everything above 138 name no satellite. For example, id
// 40 gives type 3 and number 3, and id 62 gives type 1 and number 49.
void MapCompactSatelliteId(std::uint8_t id, std::uint8_t* satType, std::uint8_t* prn) {
  if (id >= 1 && id <= 37) {
    *satType = 0;
    *prn = id;
  } else if (id >= 38 && id <= 61) {
    *satType = 3;
    *prn = static_cast<std::uint8_t>(id - 37);
  } else if (id >= 62 && id <= 111) {
    *satType = 1;
    *prn = static_cast<std::uint8_t>(id - 13);
  } else if (id >= 120 && id <= 138) {
    *satType = 2;
    *prn = id;
  } else {
    *satType = 255;
    *prn = 0;
  }
}

const ChnlStatusChnlBlock* ChnlStatusSatBlock::GetChnlBlock(int index) const {
  // The null test covers a block that Link has not reached yet.
  if (index < 0 || index >= m_byChBlk || !m_pChnlBlocks) throw std::out_of_range("channel block index");
  return m_pChnlBlocks + index;
}

// Relies on the counts adding up to the size of the channel list. With counts 2, 0 and 3 the
// satellites start at entries 0, 2 and 2; the empty one shares a start with its neighbour, which
// is harmless because GetChnlBlock refuses every index for it.
void CKivoCHNLSTATUS1B::Fields::Satellites::Link() {
  const ChnlStatusChnlBlock* next = m_aChnlBlocks.data();
  for (ChnlStatusSatBlock& sat : m_aSatBlocks) {
    sat.m_pChnlBlocks = next;
    next += sat.m_byChBlk;
  }
}

CKivoCHNLSTATUS1B::CKivoCHNLSTATUS1B() { m_pszName = "[CHNLSTATUS1B]"; }

bool CKivoCHNLSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok() || GetVersion() > 2) return false;
  Fields decoded;
  if (!(GetVersion() == 0 ? DecodeFull(body, decoded) : DecodeCompact(body, GetVersion(), decoded))) return false;
  // Linking before the move is enough, since moving a vector hands over its storage and the
  // pointers stay valid.
  decoded.m_satellites.Link();
  m_d = std::move(decoded);
  return true;
}

bool CKivoCHNLSTATUS1B::DecodeFull(CKivoCursor& body, Fields& f) const {
  // Counts down the bytes the message length still allows; each block is checked against it before
  // being read.
  int remaining = GetLength() - KIVO_HEADER_SIZE;
  if (remaining < kFullHeader) return false;
  f.m_byNumBlk = body.ReadU8();
  f.m_byCoopTrk = body.ReadU8();
  f.m_dwSatBitMask = body.ReadU32();
  f.m_byCvCn0 = body.ReadU8();
  f.m_byCvState = body.ReadU8();
  f.m_dwCvChnl = body.ReadU32();
  remaining -= kFullHeader;
  f.m_satellites.m_aSatBlocks.resize(f.m_byNumBlk);
  // Each channel block takes 8 bytes, so this is an upper bound and the list never reallocates
  // while it is filled.
  f.m_satellites.m_aChnlBlocks.reserve(static_cast<std::size_t>(std::max(remaining, 0)) / kFullChnl);
  for (ChnlStatusSatBlock& sat : f.m_satellites.m_aSatBlocks) {
    if (remaining < kFullSat) return false;
    sat.m_byPrn = body.ReadU8();
    sat.m_bySatType = body.ReadU8();
    sat.m_wAzimuth = body.ReadU16();
    sat.m_byElev = body.ReadU8();
    sat.m_byCorrAge = body.ReadU8();
    sat.m_byChBlk = body.ReadU8();
    remaining -= kFullSat;
    for (int c = 0; c < sat.m_byChBlk; ++c) {
      if (remaining < kFullChnl) return false;
      ChnlStatusChnlBlock& chnl = f.m_satellites.m_aChnlBlocks.emplace_back();
      chnl.SetChannelNumber(body.ReadU8());
      chnl.SetCode(body.ReadU8());
      chnl.SetChannelState(body.ReadU8());
      chnl.SetLoopBandwidth(body.ReadU8());
      chnl.SetCn0(body.ReadU8());
      chnl.SetCostas(body.ReadI8());
      chnl.SetTimeout(body.ReadU8());
      const std::uint8_t mode = body.ReadU8();
      chnl.SetChannelMode(mode);
      // The mode byte is kept whole and also split: 0x25 gives allocation 2 and MM 5.
      chnl.SetAllocation(static_cast<std::uint8_t>(mode >> 4));
      chnl.SetChnlMM(mode & 0x0F);
      remaining -= kFullChnl;
    }
  }
  return body.Ok();
}

// Values this layout does not carry, such as the satellite bit mask, the correction age and the
// channel mode, keep the zeros of the fresh object.
bool CKivoCHNLSTATUS1B::DecodeCompact(CKivoCursor& body, int version, Fields& f) const {
  int remaining = GetLength() - KIVO_HEADER_SIZE;
  if (remaining < kCompactHeader) return false;
  const std::uint8_t b0 = body.ReadU8();
  f.m_byCvCn0 = b0 & 0x7F;
  f.m_byCoopTrk = static_cast<std::uint8_t>(b0 >> 7);
  f.m_byCvState = body.ReadU8();
  f.m_dwCvChnl = body.ReadU32();
  const std::uint8_t b6 = body.ReadU8();
  f.m_byStartType = static_cast<std::uint8_t>(b6 >> 6);
  f.m_byVisCount = b6 & 0x3F;
  f.m_byPosStatus = static_cast<std::uint8_t>(body.ReadU8() >> 6);
  const std::uint8_t b8 = body.ReadU8();
  f.m_byNumBlk = b8 & 0x3F;
  f.m_byAlmAvail = static_cast<std::uint8_t>(b8 >> 7);
  remaining -= kCompactHeader;
  f.m_satellites.m_aSatBlocks.resize(f.m_byNumBlk);
  f.m_satellites.m_aChnlBlocks.reserve(static_cast<std::size_t>(std::max(remaining, 0)) / kCompactChnl);
  for (ChnlStatusSatBlock& sat : f.m_satellites.m_aSatBlocks) {
    if (remaining < kCompactSat) return false;
    const std::uint8_t id = body.ReadU8();
    const std::uint8_t second = body.ReadU8();
    const std::uint16_t word = body.ReadU16();
    if (version == 1) {
      sat.m_byPrn = id;
      // Type in the top three bits, channel count in the low five: 0x62 is type 3 with 2 channels.
      sat.m_bySatType = static_cast<std::uint8_t>(second >> 5);
      sat.m_byChBlk = second & 0x1F;
    } else {
      MapCompactSatelliteId(id, &sat.m_bySatType, &sat.m_byPrn);
      sat.m_byChBlk = second;
    }
    // Nine bits of azimuth above seven of elevation: 11565 is 90 * 128 + 45, so azimuth 90 and
    // elevation 45.
    sat.m_wAzimuth = static_cast<std::uint16_t>(word >> 7);
    sat.m_byElev = word & 0x7F;
    remaining -= kCompactSat;
    for (int c = 0; c < sat.m_byChBlk; ++c) {
      if (remaining < kCompactChnl) return false;
      ChnlStatusChnlBlock& chnl = f.m_satellites.m_aChnlBlocks.emplace_back();
      chnl.SetChannelNumber(body.ReadU8());
      const std::uint8_t c1 = body.ReadU8();
      // Bit 7 stays in place while bits 2 to 6 move down to 0 to 4, matching the full layout's
      // code byte: 0x8D gives code 0x83 and, from its low two bits, allocation 1.
      chnl.SetCode(static_cast<std::uint8_t>((c1 & 0x80) | ((c1 >> 2) & 0x1F)));
      chnl.SetAllocation(c1 & 0x03);
      const std::uint8_t c2 = body.ReadU8();
      chnl.SetChannelState(static_cast<std::uint8_t>(c2 >> 3));
      chnl.SetLoopBandwidth(c2 & 0x07);
      chnl.SetCn0(body.ReadU8());
      chnl.SetCostas(body.ReadI8());
      const std::uint8_t c5 = body.ReadU8();
      chnl.SetTimeout(static_cast<std::uint8_t>(c5 >> 2));
      chnl.SetChnlMM(c5 & 0x03);
      remaining -= kCompactChnl;
    }
  }
  return body.Ok();
}
