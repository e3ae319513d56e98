/*
 * Turns the body of a version 1 frame into measurement records, one per recognised signal. The
 * message base handles the header, then a bounds-checked cursor walks the satellites and, inside
 * each, its signals, with GLONASS wavelengths taken from a private copy of the slot plan. A read
 * past the end fails the cursor for good, so the loops can read first and check afterwards.
 * Records gather in a local set that replaces the object's own only when the whole decode
 * succeeds.
 */
#pragma once
// The compact MEAS1B decode as it stood before the decoders were made faster, frozen here as the
// baseline that bench_messages_decode measures the decoder against in the same run. It fills the
// program's own MeasBlock records the same way, so the benchmark can check that both give the
// same list. Its cursor's reads are not inlined, as they were not then: they lived in the message
// base's source file and called the byte codec's readers in another one. It reads the GLONASS
// plan's slots as the plan gave them then, copied whole under a lock.

#include "messages/ByteCodec.h"
#include "messages/GlonassFrequencyPlan.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoMessageBase.h"

#include <array>
#include <mutex>
#include <vector>

namespace before {

// Copies the plan once, on the first call of Instance(), so a plan changed later is not seen here.
class LockedSlots {
 public:
  static const LockedSlots& Instance() {
    static const LockedSlots slots;
    return slots;
  }
  GlonassSlotPlan GetSlot(int slot) const {
    // Slots count from 1 and the array from 0; a number out of range gets a default plan.
    if (slot < 1 || slot > GLONASS_SLOT_COUNT) return {};
    std::lock_guard lock(m_mutex);
    return m_aSlots[slot - 1];
  }

 private:
  LockedSlots() {
    for (int s = 1; s <= GLONASS_SLOT_COUNT; ++s) m_aSlots[s - 1] = GlonassFrequencyPlan::Instance().GetSlot(s);
  }

  mutable std::mutex m_mutex;
  std::array<GlonassSlotPlan, GLONASS_SLOT_COUNT> m_aSlots;
};

class Cursor {
 public:
  Cursor() = default;
  Cursor(const std::uint8_t* begin, const std::uint8_t* end) : m_pPos(begin), m_pEnd(end) {}

  bool Ok() const { return !m_bOverrun; }
  void Fail() {
    m_bOverrun = true;
    m_pPos = m_pEnd;
  }
  std::size_t Remaining() const { return static_cast<std::size_t>(m_pEnd - m_pPos); }

  [[gnu::noinline]] std::uint8_t ReadU8() {
    const std::uint8_t* p = Take(1);
    // The :: picks the codec's reader, since the plain name would find this member, which takes no
    // argument.
    return p ? ::ReadU8(p) : 0;
  }
  [[gnu::noinline]] std::uint16_t ReadU16() {
    const std::uint8_t* p = Take(2);
    return p ? ::ReadU16(p) : 0;
  }
  [[gnu::noinline]] std::uint32_t ReadU32() {
    const std::uint8_t* p = Take(4);
    return p ? ::ReadU32(p) : 0;
  }

 private:
  const std::uint8_t* Take(std::size_t count) {
    // Checked before the pointer moves, so it cannot pass the end. With 3 bytes left, ReadU32
    // gives 0 and drops those 3 as well.
    if (m_bOverrun || Remaining() < count) {
      Fail();
      return nullptr;
    }
    const std::uint8_t* at = m_pPos;
    m_pPos += count;
    return at;
  }

  const std::uint8_t* m_pPos = nullptr;
  const std::uint8_t* m_pEnd = nullptr;
  bool m_bOverrun = false;
};

// The message base is today's (its part of a decode was small then and is small now); the body
// is read as it was.
class Meas1b : public CKivoMessageBase {
 public:
  Meas1b() { m_pszName = "[MEAS1B]"; }

  bool Decode(const std::uint8_t* data, int length) override {
    CKivoMessageBase::Decode(data, length);
    CKivoCursor header = DecodeHeader();
    if (!header.Ok()) return false;
    const std::size_t size = header.Remaining();
    const std::uint8_t* begin = header.ReadSpan(size);
    Cursor body(begin, begin + size);
    Fields decoded;
    decoded.m_dwFormat = GetVersion();
    // On a refusal m_d keeps the records of the last successful decode.
    if (GetVersion() != 1 || !DecodeCompact(body, decoded)) return false;
    m_d = std::move(decoded);
    return true;
  }

  std::uint8_t GetMeasCount() const { return m_d.m_byMeasCount; }
  // After a decode the vector holds at least 100 blocks, so at() does not throw for an unfilled
  // index below that; GetMeasCount() is the real limit.
  const MeasBlock* GetMeasBlock(int index) const { return &m_d.m_aMeasBlocks.at(static_cast<std::size_t>(index)); }

 private:
  struct Fields {
    std::uint32_t m_dwFormat = 0;
    std::uint8_t m_byMeasCount = 0;
    std::uint32_t m_dwTimeSlew = 0;
    std::vector<MeasBlock> m_aMeasBlocks;
  };

  // The value must have no bits set above the given width. For 9 bits, 0x1FF ^ 0x100 is 255, and
  // 255 - 256 gives -1.
  static std::int32_t SignExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    return static_cast<std::int32_t>(value ^ sign) - static_cast<std::int32_t>(sign);
  }

  bool DecodeCompact(Cursor& body, Fields& f) const {
    const LockedSlots& plan = LockedSlots::Instance();
    std::vector<MeasBlock> blocks(100);
    std::size_t r = 0;
    std::uint8_t c = 0;
    const std::uint8_t satellites = body.ReadU8();
    for (int s = 0; s < satellites && body.Ok(); ++s) {
      const std::uint8_t id = body.ReadU8();
      const std::uint32_t word = body.ReadU32();
      // The top 4 bits count the signals, the next 19 are the range in steps of 100 and the low 9
      // a signed Doppler in steps of 10.
      const int m = static_cast<int>(word >> 28);
      const double coarseRange = ((word >> 9) & 0x7FFFF) * 100.0;
      const double coarseDoppler = SignExtend(word & 0x1FF, 9) * 10.0;

      std::uint8_t satType = 0, prn = 0;
      bool skipped = false;
      // The id ranges map to satellite numbers by offset: 38 to 61 become 1 to 24, and 62 to 111
      // become 49 to 98.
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
      const GlonassSlotPlan slot = satType == SAT_TYPE_GLONASS ? plan.GetSlot(prn) : GlonassSlotPlan{};

      for (int k = 0; k < m; ++k) {
        const std::uint16_t bits = body.ReadU16();
        const std::uint16_t fineRange = body.ReadU16();
        const std::uint32_t phaseWord = body.ReadU32();
        if (!body.Ok()) return false;
        // Tested only after the signal's 8 bytes are read, because the cursor must still reach the
        // next satellite.
        if (skipped) continue;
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
        // Band 0 signals share the satellite's channel and each kept signal of another band takes
        // the next one. Bands 0, 0, 1 on the first satellite give channels 0, 0, 1, and the next
        // satellite starts at 2.
        if (advance) ++c;

        // The most negative value of each field marks it as absent.
        const bool prValid = fineRange != 0x8000;
        const std::uint32_t phaseBits = phaseWord >> 12;
        const std::uint32_t dopplerBits = phaseWord & 0xFFF;
        const bool cpValid = phaseBits != 0x80000;
        const bool dpValid = dopplerBits != 0x800;
        const double pseudorange = prValid ? coarseRange + SignExtend(fineRange, 16) * 0.01 : 0.0;
        double carrierPhase = 0.0;
        double doppler = 0.0;
        // Without a wavelength, phase and Doppler stay 0 while their valid flags still follow the
        // bits.
        if (lambda > 0.0) {
          // The phase is sent as an offset in 1/256 cycle from the pseudorange in cycles, so it
          // needs a valid pseudorange too.
          if (prValid && cpValid) carrierPhase = SignExtend(phaseBits, 20) / 256.0 + pseudorange / lambda;
          if (dpValid) doppler = (SignExtend(dopplerBits, 12) * 0.005 + coarseDoppler) / lambda;
        }

        if (r >= blocks.size()) blocks.emplace_back();
        MeasBlock& block = blocks[r++];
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
      if (!skipped) ++c;
    }
    // Also catches an empty body, where the satellite count reads as 0 and the loop never runs.
    if (!body.Ok()) return false;
    f.m_aMeasBlocks = std::move(blocks);
    // The count is capped at 255 to fit its byte; further records stay in the vector uncounted.
    f.m_byMeasCount = static_cast<std::uint8_t>(r > 255 ? 255 : r);
    return true;
  }

  Fields m_d;
};

}  // namespace before
