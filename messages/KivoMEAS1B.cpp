#include "messages/KivoMEAS1B.h"

#include "messages/GlonassFrequencyPlan.h"
#include "messages/NavDataBits.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kFullBlockSize = 15;
constexpr int kMeas2BlockSize = 20;
constexpr std::size_t kCompactListSize = 100;

}  // namespace

CKivoMEAS1B::CKivoMEAS1B() { m_pszName = "[MEAS1B]"; }

const MeasBlock* CKivoMEAS1B::GetMeasBlock(int index) const {
  static const MeasBlock kEmpty;
  const auto i = static_cast<std::size_t>(index);
  if (index < 0 || i >= m_d.m_nListSize) throw std::out_of_range("measurement block index");
  return i < m_d.m_aMeasBlocks.size() ? &m_d.m_aMeasBlocks[i] : &kEmpty;
}

bool CKivoMEAS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok()) return false;
  Fields decoded;
  decoded.m_dwFormat = GetVersion();
  if (!(GetVersion() == 1 ? DecodeCompact(body, decoded) : DecodeFull(body, decoded))) return false;
  m_d = std::move(decoded);
  return true;
}

bool CKivoMEAS1B::ReadFullBlockCount(CKivoCursor& body, int nBlockSize, Fields& f) const {
  const std::uint8_t n = body.ReadU8();
  f.m_byMeasCount = n;
  f.m_dwTimeSlew = body.ReadU32();
  // The size test of the layout leaves out the five bytes of count and time slew; the cursor
  // still refuses a body that ends inside the last block.
  if (GetLength() - KIVO_HEADER_SIZE < nBlockSize * n || !body.Has(static_cast<std::size_t>(nBlockSize) * n))
    return false;
  f.m_aMeasBlocks.assign(n, MeasBlock{});
  f.m_nListSize = n;
  return true;
}

void CKivoMEAS1B::ReadFullBlockHead(CKivoCursor& body, MeasBlock& block) {
  const std::uint8_t flags = body.ReadU8();
  block.SetPrValid(flags & 0x01);
  block.SetHalfCycleResolved(flags & 0x02);
  block.SetHalfCycleAdjusted(flags & 0x04);
  block.SetCpValid(1);
  block.SetDpValid(1);
  block.SetChannel(body.ReadU8());
  block.SetPrn(body.ReadU8());
}

bool CKivoMEAS1B::DecodeFull(CKivoCursor& body, Fields& f) const {
  if (!ReadFullBlockCount(body, kFullBlockSize, f)) return false;
  for (MeasBlock& block : f.m_aMeasBlocks) {
    ReadFullBlockHead(body, block);
    block.SetMeasType(body.ReadU8());
    block.SetCostasRatio(body.ReadU8());
    block.SetCn0(body.ReadU8());
    block.SetSlipCount(body.ReadU8());
    block.SetPseudorange(body.ReadU32());
    block.SetCarrierPhase(body.ReadI32());
    block.SetDoppler(0.0);
    block.SetGlonassFrequencyIndex(255);
  }
  return body.Ok();
}

bool CKivoMEAS1B::DecodeCompact(CKivoCursor& body, Fields& f) const {
  const GlonassFrequencyPlan& plan = GlonassFrequencyPlan::Instance();
  std::size_t r = 0;
  std::uint8_t c = 0;
  const std::uint8_t satellites = body.ReadU8();
  // Satellite records of 5 bytes and measurement records of 8: the body bounds the list.
  std::vector<MeasBlock> blocks;
  const std::size_t satelliteBytes = 5u * satellites;
  blocks.reserve(body.Remaining() > satelliteBytes ? (body.Remaining() - satelliteBytes) / 8 : 0);
  for (int s = 0; s < satellites && body.Ok(); ++s) {
    const std::uint8_t id = body.ReadU8();
    const std::uint32_t word = body.ReadU32();
    const int m = static_cast<int>(word >> 28);
    const double coarseRange = ((word >> 9) & 0x7FFFF) * 100.0;
    const double coarseDoppler = navbits::SignExtend(word & 0x1FF, 9) * 10.0;

    std::uint8_t satType = 0, prn = 0;
    bool skipped = false;
    if (id >= 1 && id <= 37) {
      satType = SAT_TYPE_GPS;
      prn = id;
    } else if (id >= 38 && id <= 61) {
      satType = SAT_TYPE_GLONASS;
      prn = static_cast<std::uint8_t>(id - 37);
    } else if (id >= 62 && id <= 111) {
      satType = SAT_TYPE_OTHER;
      prn = static_cast<std::uint8_t>(id - 13);
    } else if (id >= 120 && id <= 138) {
      satType = SAT_TYPE_SBAS;
      prn = id;
    } else {
      skipped = true;
    }
    // One plan entry for all of a GLONASS satellite's records, read whole.
    const GlonassSlotPlan slot = satType == SAT_TYPE_GLONASS ? plan.GetSlot(prn) : GlonassSlotPlan{};

    // The satellite's records of 8 bytes, all there or the body ends inside one.
    const std::uint8_t* record = body.ReadSpan(8u * static_cast<std::size_t>(m));
    if (!record) return false;
    if (skipped) continue;
    for (int k = 0; k < m; ++k, record += 8) {
      const std::uint16_t bits = static_cast<std::uint16_t>(record[0] | (record[1] << 8));
      const std::uint16_t fineRange = static_cast<std::uint16_t>(record[2] | (record[3] << 8));
      const std::uint32_t phaseWord =
          static_cast<std::uint32_t>(record[4] | (record[5] << 8) | (record[6] << 16)) | (std::uint32_t{record[7]} << 24);
      const int band = bits >> 13;
      const int code = (bits >> 10) & 0x07;

      std::uint8_t measType = 0;
      double lambda = 0.0;
      bool advance = false;
      bool kept = true;
      if (satType == SAT_TYPE_GPS && band == 0 && code <= 1) {
        measType = static_cast<std::uint8_t>(code);
        lambda = GPS_L1_WAVELENGTH;
      } else if (satType == SAT_TYPE_GPS && band == 1 && code <= 1) {
        measType = code == 0 ? 3 : 2;
        lambda = GPS_L2_WAVELENGTH;
        advance = true;
      } else if (satType == SAT_TYPE_GPS && band == 2 && code <= 1) {
        measType = static_cast<std::uint8_t>(4 + code);
        lambda = GPS_L5_WAVELENGTH;
        advance = true;
      } else if (satType == SAT_TYPE_GLONASS && band == 0 && code <= 1) {
        measType = code == 0 ? 6 : 8;
        lambda = slot.l1Wavelength;
      } else if (satType == SAT_TYPE_GLONASS && band == 1 && code <= 1) {
        measType = code == 0 ? 7 : 9;
        lambda = slot.l2Wavelength;
        advance = true;
      } else if (satType == SAT_TYPE_SBAS && band == 0 && code == 0) {
        measType = 0;
        lambda = GPS_L1_WAVELENGTH;
      } else {
        kept = false;
      }
      if (!kept) continue;
      if (advance) ++c;

      const bool prValid = fineRange != 0x8000;
      const std::uint32_t phaseBits = phaseWord >> 12;
      const std::uint32_t dopplerBits = phaseWord & 0xFFF;
      const bool cpValid = phaseBits != 0x80000;
      const bool dpValid = dopplerBits != 0x800;
      const double pseudorange = prValid ? coarseRange + navbits::SignExtend(fineRange, 16) * 0.01 : 0.0;
      double carrierPhase = 0.0;
      double doppler = 0.0;
      if (lambda > 0.0) {
        if (prValid && cpValid) carrierPhase = navbits::SignExtend(phaseBits, 20) / 256.0 + pseudorange / lambda;
        if (dpValid) doppler = (navbits::SignExtend(dopplerBits, 12) * 0.005 + coarseDoppler) / lambda;
      }

      MeasBlock& block = blocks.emplace_back();
      ++r;
      block.SetPrValid(prValid);
      block.SetCpValid(cpValid);
      block.SetDpValid(dpValid);
      block.SetHalfCycleResolved(0);
      block.SetHalfCycleAdjusted(0);
      block.SetChannel(c);
      block.SetPrn(prn);
      block.SetMeasType(measType);
      block.SetCostasRatio(0.0f);
      block.SetCn0(static_cast<float>((bits >> 4) & 0x3F));
      block.SetSlipCount(bits & 0x0F);
      block.SetPseudorange(pseudorange);
      block.SetCarrierPhase(carrierPhase);
      block.SetDoppler(doppler);
      block.SetSatType(satType);
    }
    ++c;
  }
  if (!body.Ok()) return false;
  f.m_aMeasBlocks = std::move(blocks);
  f.m_nListSize = std::max(r, kCompactListSize);
  // The count byte holds at most 255 records; a longer message keeps them all in the list.
  f.m_byMeasCount = static_cast<std::uint8_t>(r > 255 ? 255 : r);
  return true;
}

CKivoMEAS2B::CKivoMEAS2B() { m_pszName = "[MEAS2B]"; }

bool CKivoMEAS2B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok() || GetVersion() != 0) return false;
  Fields decoded;
  if (!ReadFullBlockCount(body, kMeas2BlockSize, decoded)) return false;
  for (MeasBlock& block : decoded.m_aMeasBlocks) {
    ReadFullBlockHead(body, block);
    const std::uint8_t type = body.ReadU8();
    block.SetMeasType(type);
    block.SetCostasRatio(static_cast<float>(body.ReadU8() / 100.0));
    block.SetCn0(static_cast<float>(body.ReadU8() / 4.0));
    block.SetSlipCount(body.ReadU8());
    const double pseudorange = body.ReadU32() / 100.0;
    block.SetPseudorange(pseudorange);
    const std::int32_t phase = body.ReadI32();
    block.SetDoppler(body.ReadI32() / 1000.0);
    const std::uint8_t frequencyIndex = body.ReadU8();
    block.SetGlonassFrequencyIndex(frequencyIndex);

    // An index outside the channel tables has no wavelength: the phase is then 0.
    double lambda = 0.0;
    switch (type) {
      case 0:
      case 1: lambda = GPS_L1_WAVELENGTH; break;
      case 2:
      case 3: lambda = GPS_L2_WAVELENGTH; break;
      case 6:
      case 8: lambda = GlonassFrequencyPlan::GetChannelL1Wavelength(frequencyIndex); break;
      case 7:
      case 9: lambda = GlonassFrequencyPlan::GetChannelL2Wavelength(frequencyIndex); break;
      default: break;
    }
    block.SetCarrierPhase(lambda > 0.0 ? phase / 256.0 + pseudorange / lambda : 0.0);
  }
  if (!body.Ok()) return false;
  m_d = std::move(decoded);
  return true;
}
