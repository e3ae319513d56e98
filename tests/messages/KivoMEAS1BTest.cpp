/*
 * Checks the MEAS1B and MEAS2B decoders on frames built field by field. Three layouts occur: full
 * MEAS1B blocks of 15 bytes, MEAS2B blocks of 20 bytes, and the compact version 1 body, where a
 * 5-byte satellite record is followed by M signal records of 8 bytes. Satellite and Measurement
 * write the compact pieces, and must be called in that order with as many measurements as M says.
 * Compact pseudorange, phase and Doppler are put together from a satellite's coarse values and a
 * signal's fine ones, with GLONASS wavelengths taken from a shared frequency plan. Further tests
 * cover cut bodies, long lists, lists passed between threads, and what a refused message leaves
 * behind.
 */
#include "messages/GlonassFrequencyPlan.h"
#include "messages/KivoMEAS1B.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compact satellite record: id, then M, coarse range (100 m) and coarse Doppler (9 bits, 10 m/s).
void Satellite(FrameBuilder& f, std::uint8_t id, int m, std::uint32_t coarseRange, std::uint32_t coarseDoppler) {
  // M fills the top four bits, so a satellite can announce at most 15 signals. The coarse range
  // has 19 bits: 210000 stands for 21,000 km.
  f.U8(id).U32((static_cast<std::uint32_t>(m) << 28) | ((coarseRange & 0x7FFFF) << 9) | (coarseDoppler & 0x1FF));
}

// The defaults are a valid L1 C/A signal with easy values: 12.34 m of fine range, 512 / 256 = 2
// cycles of phase and 200 * 0.005 = 1 m/s. The invalid marks are the most negative value of each
// two's complement field.
struct Signal {
  int band = 0, code = 0, cn0 = 45, slip = 3;
  std::uint16_t fineRange = 1234;  // 0.01 m; 0x8000 invalid
  std::uint32_t phase = 512;       // 1/256 cycle, 20 bits; 0x80000 invalid
  std::uint32_t doppler = 200;     // 0.005 m/s, 12 bits; 0x800 invalid
};

void Measurement(FrameBuilder& f, const Signal& s) {
  // These four are not masked: cn0 must stay below 64 and slip below 16, or they spill into the
  // neighbouring field.
  f.U16(static_cast<std::uint16_t>((s.band << 13) | (s.code << 10) | (s.cn0 << 4) | s.slip));
  f.U16(s.fineRange);
  f.U32(((s.phase & 0xFFFFF) << 12) | (s.doppler & 0xFFF));
}

// The GLONASS plan is one instance for the whole process, and a test here changes it. Resetting on
// both sides keeps a test from seeing another's channels, whatever order they run in.
class Meas : public ::testing::Test {
 protected:
  void SetUp() override { GlonassFrequencyPlan::Instance().ResetToInitialPlan(); }
  void TearDown() override { GlonassFrequencyPlan::Instance().ResetToInitialPlan(); }
};

TEST_F(Meas, FullLayout) {
  FrameBuilder f("[MEAS1B]");
  f.Version(2).U8(2).U32(77);
  // Flags 0x07: bit 0 marks a valid pseudorange, bits 1 and 2 are the half-cycle flags. The
  // getters return those two as masked bits, hence the 2 and 4 expected below, not 1.
  f.U8(0x07).U8(3).U8(12).U8(1).U8(90).U8(48).U8(5).U32(22000000).I32(-1500);
  f.U8(0x00).U8(4).U8(13).U8(2).U8(80).U8(40).U8(6).U32(21000000).I32(99);
  CKivoMEAS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  EXPECT_EQ(m.GetFormat(), 2u);
  EXPECT_EQ(m.GetMeasCount(), 2);
  EXPECT_EQ(m.GetTimeSlew(), 77u);
  const MeasBlock* b = m.GetMeasBlock(0);
  EXPECT_EQ(b->IsPrValid(), 1);
  EXPECT_EQ(b->GetHalfCycleResolved(), 2);
  EXPECT_EQ(b->GetHalfCycleAdjusted(), 4);
  EXPECT_EQ(b->IsCpValid(), 1);
  EXPECT_EQ(b->IsDpValid(), 1);
  EXPECT_EQ(b->GetChannel(), 3);
  EXPECT_EQ(b->GetPrn(), 12);
  EXPECT_EQ(b->GetMeasType(), 1);
  EXPECT_EQ(b->GetCostasRatio(), 90.0f);
  EXPECT_EQ(b->GetCn0(), 48.0f);
  EXPECT_EQ(b->GetSlipCount(), 5);
  EXPECT_EQ(b->GetPseudorange(), 22000000.0);
  EXPECT_EQ(b->GetCarrierPhase(), -1500.0);
  // This layout carries neither Doppler nor frequency index, so they read 0 and 255, though
  // IsDpValid still says 1.
  EXPECT_EQ(b->GetDoppler(), 0.0);
  EXPECT_EQ(b->GetGlonassFrequencyIndex(), 255);
  EXPECT_EQ(m.GetMeasBlock(1)->IsPrValid(), 0);
  // In this layout the list is exactly as long as the count; the compact layout keeps more records
  // ready.
  EXPECT_THROW(m.GetMeasBlock(2), std::out_of_range);
}

TEST_F(Meas, FullAndMeas2SizeTests) {
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    int blocks;
  };
  // L is 9 plus the body, and the body opens with five bytes of count and time slew. Two MEAS1B
  // blocks therefore need 5 + 2 * 15 = 35 bytes; with 25 bytes even L - 9 falls short of 30.
  const Case cases[] = {
      {"MEAS1B n = 0, L = 14", FrameBuilder("[MEAS1B]").U8(0).U32(0).Build(), true, 0},
      {"MEAS1B two blocks", FrameBuilder("[MEAS1B]").U8(2).U32(0).Zeros(30).Build(), true, 2},
      {"MEAS1B one block, body 20", FrameBuilder("[MEAS1B]").U8(1).U32(0).Zeros(15).Build(), true, 1},
      {"MEAS1B size test fails", FrameBuilder("[MEAS1B]").U8(2).U32(0).Zeros(20).Build(), false, -1},
      // Test passes (L - 9 = 30 >= 30) but the blocks would run five bytes past the body.
      {"MEAS1B blocks past the body", FrameBuilder("[MEAS1B]").U8(2).U32(0).Zeros(25).Build(), false, -1},
      {"MEAS2B one block", FrameBuilder("[MEAS2B]").U8(1).U32(0).Zeros(20).Build(), true, 1},
      {"MEAS2B short", FrameBuilder("[MEAS2B]").U8(1).U32(0).Zeros(19).Build(), false, -1},
      {"MEAS2B version 1", FrameBuilder("[MEAS2B]").Version(1).U8(0).U32(0).Build(), false, -1},
  };
  for (const Case& c : cases) {
    CKivoMEAS2B meas2;
    CKivoMEAS1B meas1;
    // Character 5 of the frame is the digit in the keyword. The reference works for both because
    // CKivoMEAS2B derives from CKivoMEAS1B, and it gives the same checks to either decoder.
    CKivoMEAS1B& m = c.frame[5] == '2' ? meas2 : meas1;
    EXPECT_EQ(DecodeInto(m, c.frame), c.ok) << c.what;
    if (c.blocks >= 0) {
      EXPECT_EQ(m.GetMeasCount(), c.blocks) << c.what;
      EXPECT_THROW(m.GetMeasBlock(c.blocks), std::out_of_range) << c.what;
    }
  }
}

TEST_F(Meas, CompactLayout) {
  FrameBuilder f("[MEAS1B]");
  // Six satellites carrying ten signals, of which five are kept: three of GPS 5, one GLONASS and
  // one SBAS. The others test that a dropped record is still stepped over, since a single missed
  // one would shift what follows.
  f.Version(1).U8(6);
  Satellite(f, 5, 3, 210000, 0x0FF);  // GPS 5: L1 C/A, L1 P, L2 P
  Signal l1;
  Measurement(f, l1);
  Signal l1p = l1;
  l1p.code = 1;
  Measurement(f, l1p);
  Signal l2p = l1;
  l2p.band = 1;
  l2p.code = 1;
  Measurement(f, l2p);
  // Its M is 2, so 16 bytes must be skipped although nothing is stored.
  Satellite(f, 0, 2, 0, 0);  // no satellite: its records are passed over
  Measurement(f, l1);
  Measurement(f, l1);
  Satellite(f, 38, 1, 190000, 0x100);  // GLONASS slot 1, L1 C/A, coarse Doppler -2560 m/s
  Signal g = l1;
  g.fineRange = 0x8000;  // pseudorange invalid, Doppler still valid
  Measurement(f, g);
  Satellite(f, 62, 1, 0, 0);  // further system: record dropped, channel still advances
  Measurement(f, l1);
  Satellite(f, 37, 2, 200000, 0);  // GPS 37: band 3 and band 1 code 2 dropped
  Signal bad = l1;
  bad.band = 3;
  Measurement(f, bad);
  bad.band = 1;
  bad.code = 2;
  Measurement(f, bad);
  Satellite(f, 120, 1, 380000, 0);  // SBAS, phase and Doppler invalid
  Signal sb = l1;
  sb.phase = 0x80000;
  sb.doppler = 0x800;
  sb.fineRange = 0xFFFF;  // -0.01 m
  Measurement(f, sb);

  CKivoMEAS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  EXPECT_EQ(m.GetFormat(), 1u);
  EXPECT_EQ(m.GetTimeSlew(), 0u);
  ASSERT_EQ(m.GetMeasCount(), 5);

  const MeasBlock* a = m.GetMeasBlock(0);
  EXPECT_EQ(a->GetSatType(), 0);
  EXPECT_EQ(a->GetPrn(), 5);
  EXPECT_EQ(a->GetMeasType(), 0);
  EXPECT_EQ(a->GetChannel(), 0);
  EXPECT_EQ(a->GetCn0(), 45.0f);
  EXPECT_EQ(a->GetSlipCount(), 3);
  EXPECT_EQ(a->GetCostasRatio(), 0.0f);
  EXPECT_EQ(a->GetGlonassFrequencyIndex(), 0);
  // 210000 * 100 m plus 1234 * 0.01 m.
  EXPECT_DOUBLE_EQ(a->GetPseudorange(), 21000000.0 + 12.34);
  // The message holds only the phase's small difference from the pseudorange, so the range in
  // wavelengths is added back to the 2 cycles.
  EXPECT_DOUBLE_EQ(a->GetCarrierPhase(), 2.0 + (21000000.0 + 12.34) / GPS_L1_WAVELENGTH);
  // Coarse 255 * 10 m/s plus fine 1 m/s make 2551 m/s, turned into hertz by the wavelength.
  EXPECT_DOUBLE_EQ(a->GetDoppler(), (200 * 0.005 + 2550.0) / GPS_L1_WAVELENGTH);
  EXPECT_EQ(m.GetMeasBlock(1)->GetMeasType(), 1);
  // A channel number belongs to a satellite and band: L1 P shares channel 0 with L1 C/A, and L2 P
  // takes the next one.
  EXPECT_EQ(m.GetMeasBlock(1)->GetChannel(), 0);
  const MeasBlock* c = m.GetMeasBlock(2);
  EXPECT_EQ(c->GetMeasType(), 2);
  EXPECT_EQ(c->GetChannel(), 1);
  EXPECT_DOUBLE_EQ(c->GetCarrierPhase(), 2.0 + (21000000.0 + 12.34) / GPS_L2_WAVELENGTH);

  const MeasBlock* glo = m.GetMeasBlock(3);
  EXPECT_EQ(glo->GetSatType(), 3);
  EXPECT_EQ(glo->GetPrn(), 1);
  EXPECT_EQ(glo->GetMeasType(), 6);
  EXPECT_EQ(glo->GetChannel(), 2);  // the skipped satellite took no number
  EXPECT_EQ(glo->IsPrValid(), 0);
  EXPECT_EQ(glo->GetPseudorange(), 0.0);
  // Without a pseudorange the phase cannot be rebuilt, so it is zero too, while Doppler does not
  // depend on the range.
  EXPECT_EQ(glo->GetCarrierPhase(), 0.0);
  EXPECT_EQ(glo->IsDpValid(), 1);
  const double slot1L1 = GlonassFrequencyPlan::Instance().GetSlotL1Wavelength(1);
  EXPECT_DOUBLE_EQ(glo->GetDoppler(), (200 * 0.005 - 2560.0) / slot1L1);

  const MeasBlock* sbas = m.GetMeasBlock(4);
  EXPECT_EQ(sbas->GetSatType(), 2);
  EXPECT_EQ(sbas->GetPrn(), 120);
  EXPECT_EQ(sbas->GetMeasType(), 0);
  // Channels: GPS 5 took 0 and 1, GLONASS 2, the further system 3, GPS 37 4, SBAS 5.
  EXPECT_EQ(sbas->GetChannel(), 5);
  // The fine range is signed: 0xFFFF is -1, one centimetre below the coarse 38,000 km.
  EXPECT_DOUBLE_EQ(sbas->GetPseudorange(), 38000000.0 - 0.01);
  EXPECT_EQ(sbas->IsCpValid(), 0);
  EXPECT_EQ(sbas->GetCarrierPhase(), 0.0);
  EXPECT_EQ(sbas->IsDpValid(), 0);
  EXPECT_EQ(sbas->GetDoppler(), 0.0);
  // The list keeps its 100 prepared records.
  EXPECT_NO_THROW(m.GetMeasBlock(99));
  EXPECT_THROW(m.GetMeasBlock(100), std::out_of_range);
}

TEST_F(Meas, CompactUsesTheCurrentGlonassPlan) {
  // Id 61 is GLONASS slot 24, as ids run from 38 for slot 1. Channel -7 puts L1 at 1602 - 7 *
  // 0.5625 = 1598.0625 MHz, which gives the wavelength expected below.
  ASSERT_EQ(SetGlonassChannel(24, -7), 1);
  FrameBuilder f("[MEAS1B]");
  f.Version(1).U8(1);
  Satellite(f, 61, 2, 200000, 0);
  Signal l1;
  // With zero phase the expected value is the range over the wavelength alone, so a wrong channel
  // shows at once.
  l1.phase = 0;
  Measurement(f, l1);
  Signal l2 = l1;
  l2.band = 1;
  Measurement(f, l2);
  CKivoMEAS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  ASSERT_EQ(m.GetMeasCount(), 2);
  EXPECT_EQ(m.GetMeasBlock(0)->GetPrn(), 24);
  EXPECT_DOUBLE_EQ(m.GetMeasBlock(0)->GetCarrierPhase(), (20000000.0 + 12.34) / 0.18759745504322);
  EXPECT_EQ(m.GetMeasBlock(1)->GetMeasType(), 7);
  EXPECT_DOUBLE_EQ(m.GetMeasBlock(1)->GetCarrierPhase(), (20000000.0 + 12.34) / 0.24119672791271);
}

TEST_F(Meas, CompactBoundsAndGrowth) {
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    int count;
  };
  FrameBuilder none("[MEAS1B]");
  none.Version(1).U8(0);
  FrameBuilder cutInRecord("[MEAS1B]");
  cutInRecord.Version(1).U8(1);
  Satellite(cutInRecord, 3, 2, 200000, 0);
  Measurement(cutInRecord, Signal{});
  // M promises two records; the second gets five of its eight bytes.
  cutInRecord.Zeros(5);
  FrameBuilder cutInSatellite("[MEAS1B]");
  cutInSatellite.Version(1).U8(2);
  Satellite(cutInSatellite, 3, 0, 200000, 0);
  // Three of the five bytes of a satellite record.
  cutInSatellite.U8(4).U16(0);
  // The count announces more satellites than the body holds, after whole ones with records.
  FrameBuilder fewerSatellites("[MEAS1B]");
  fewerSatellites.Version(1).U8(40);
  for (int s = 0; s < 2; ++s) {
    Satellite(fewerSatellites, static_cast<std::uint8_t>(s + 1), 3, 200000, 0);
    for (int k = 0; k < 3; ++k) Measurement(fewerSatellites, Signal{});
  }
  FrameBuilder empty("[MEAS1B]");
  empty.Version(1);
  const Case cases[] = {
      {"no satellites", none.Build(), true, 0},
      {"body ends inside a record", cutInRecord.Build(), false, -1},
      {"body ends inside a satellite record", cutInSatellite.Build(), false, -1},
      {"body ends before the satellites the count announces", fewerSatellites.Build(), false, -1},
      {"no count byte", empty.Build(), false, -1},
  };
  for (const Case& c : cases) {
    CKivoMEAS1B m;
    EXPECT_EQ(DecodeInto(m, c.frame), c.ok) << c.what;
    if (c.count >= 0) {
      EXPECT_EQ(m.GetMeasCount(), c.count) << c.what;
    }
  }

  // 120 kept records: the list grows past its 100 prepared entries.
  FrameBuilder many("[MEAS1B]");
  // Twelve satellites with ten signals each. PRN 12 in record 119 shows that the entries beyond
  // the prepared ones were filled as well.
  many.Version(1).U8(12);
  for (int s = 0; s < 12; ++s) {
    Satellite(many, static_cast<std::uint8_t>(s + 1), 10, 200000, 0);
    for (int k = 0; k < 10; ++k) Measurement(many, Signal{});
  }
  CKivoMEAS1B m;
  ASSERT_TRUE(DecodeInto(m, many.Build()));
  EXPECT_EQ(m.GetMeasCount(), 120);
  EXPECT_EQ(m.GetMeasBlock(119)->GetPrn(), 12);
  EXPECT_THROW(m.GetMeasBlock(120), std::out_of_range);
}

// Each thread reuses the buffer of the last record list it freed. Lists of different sizes in
// turn, a list kept beyond the end of the thread that decoded it and freed on another, and
// threads that end with a spare buffer (freed then; the leak checker of the sanitizer build would
// see it otherwise) must all keep their records whole.
TEST_F(Meas, RecordListsOutliveTheirThreadsAndTakeAnyLength) {
  auto frameOf = [](int satellites) {
    FrameBuilder f("[MEAS1B]");
    f.Version(1).U8(static_cast<std::uint8_t>(satellites));
    for (int s = 0; s < satellites; ++s) {
      Satellite(f, static_cast<std::uint8_t>(s + 1), 3, 200000, 0);
      for (int k = 0; k < 3; ++k) Measurement(f, Signal{});
    }
    return f.Build();
  };
  auto expectWhole = [](const CKivoMEAS1B& m, int records) {
    ASSERT_EQ(m.GetMeasCount(), records);
    // Three records per satellite and ids counting from 1: records 0 to 2 belong to PRN 1, record
    // 89 to PRN 30. A record overwritten through a shared buffer would break this pattern.
    for (int i = 0; i < records; ++i) ASSERT_EQ(m.GetMeasBlock(i)->GetPrn(), i / 3 + 1) << i;
  };
  const Bytes small = frameOf(2), large = frameOf(30);
  CKivoMEAS1B kept;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      // Alternating sizes make a freed small buffer come up for a large list and the other way
      // round.
      for (const Bytes* frame : {&small, &large, &small, &large}) {
        CKivoMEAS1B m;
        ASSERT_TRUE(DecodeInto(m, *frame));
        expectWhole(m, frame == &small ? 6 : 90);
      }
      // Only thread 0 writes to kept, and the main thread reads it after the joins, so it needs no
      // lock.
      if (t == 0) {
        ASSERT_TRUE(DecodeInto(kept, large));
      }
    });
  for (std::thread& thread : threads) thread.join();
  expectWhole(kept, 90);
  kept = CKivoMEAS1B();  // frees on this thread the list made on another
  ASSERT_TRUE(DecodeInto(kept, large));
  expectWhole(kept, 90);
}

TEST_F(Meas, CoarseDopplerSign) {
  // The nine coarse bits are two's complement: 0x100 is -256, 0x0FF is +255 and 0x1FF is -1, each
  // times 10 m/s. The fine part is zeroed so that the coarse sign stands alone.
  for (auto [bits, metresPerSecond] : {std::pair{0x100u, -2560.0}, std::pair{0x0FFu, 2550.0}, std::pair{0x1FFu, -10.0}}) {
    FrameBuilder f("[MEAS1B]");
    f.Version(1).U8(1);
    Satellite(f, 1, 1, 200000, bits);
    Signal s;
    s.doppler = 0;
    Measurement(f, s);
    CKivoMEAS1B m;
    ASSERT_TRUE(DecodeInto(m, f.Build()));
    EXPECT_DOUBLE_EQ(m.GetMeasBlock(0)->GetDoppler(), metresPerSecond / GPS_L1_WAVELENGTH) << bits;
  }
}

TEST_F(Meas, Meas2Layout) {
  FrameBuilder f("[MEAS2B]");
  f.U8(4).U32(12);
  auto block = [&f](std::uint8_t type, std::uint8_t frequencyIndex) {
    // Scales differ from MEAS1B: 150 is a ratio of 1.5, 181 quarter units give C/N0 45.25, the
    // pseudorange is in centimetres, the phase in 1/256 cycle and the Doppler in thousandths.
    f.U8(0x03).U8(9).U8(7).U8(type).U8(150).U8(181).U8(2).U32(2000000000).I32(-256).I32(-1234567).U8(frequencyIndex);
  };
  block(6, 7);    // GLONASS L1, channel 0
  block(9, 0);    // GLONASS L2 P, channel -7
  block(0, 200);  // GPS L1: the index does not matter
  block(7, 21);   // index outside 0..20: no wavelength
  CKivoMEAS2B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  EXPECT_EQ(m.GetFormat(), 0u);
  EXPECT_EQ(m.GetTimeSlew(), 12u);
  ASSERT_EQ(m.GetMeasCount(), 4);
  const MeasBlock* b = m.GetMeasBlock(0);
  EXPECT_EQ(b->IsPrValid(), 1);
  EXPECT_EQ(b->GetHalfCycleResolved(), 2);
  EXPECT_EQ(b->GetHalfCycleAdjusted(), 0);
  EXPECT_FLOAT_EQ(b->GetCostasRatio(), 1.5f);
  EXPECT_FLOAT_EQ(b->GetCn0(), 45.25f);
  EXPECT_DOUBLE_EQ(b->GetPseudorange(), 20000000.0);
  EXPECT_DOUBLE_EQ(b->GetDoppler(), -1234.567);
  EXPECT_EQ(b->GetGlonassFrequencyIndex(), 7);
  EXPECT_DOUBLE_EQ(b->GetCarrierPhase(), -1.0 + 20000000.0 / 0.18713636579276);
  EXPECT_DOUBLE_EQ(m.GetMeasBlock(1)->GetCarrierPhase(), -1.0 + 20000000.0 / 0.24119672791271);
  EXPECT_DOUBLE_EQ(m.GetMeasBlock(2)->GetCarrierPhase(), -1.0 + 20000000.0 / GPS_L1_WAVELENGTH);
  // With no wavelength to rebuild it, the phase is set to zero rather than left as the bare -1
  // cycle; the index is still reported as received.
  EXPECT_EQ(m.GetMeasBlock(3)->GetCarrierPhase(), 0.0);
  EXPECT_EQ(m.GetMeasBlock(3)->GetGlonassFrequencyIndex(), 21);
}

TEST_F(Meas, ReadFromFileFindsOnlyItsOwnKeyword) {
  std::FILE* f = std::tmpfile();
  const Bytes one = FrameBuilder("[MEAS1B]").U8(0).U32(1).Build();
  const Bytes two = FrameBuilder("[MEAS2B]").U8(0).U32(2).Build();
  std::fwrite(one.data(), 1, one.size(), f);
  std::fwrite(two.data(), 1, two.size(), f);
  std::rewind(f);
  CKivoMEAS2B m;
  // The MEAS1B frame comes first and is passed over; a time slew of 2 shows that the second frame
  // was the one decoded.
  EXPECT_EQ(m.ReadFromFile(f, -1), 0);
  EXPECT_EQ(m.GetTimeSlew(), 2u);
  std::fclose(f);
}

}  // namespace

// A refused message leaves the list of the last accepted one: the view and the converters reuse
// one object for many messages.
TEST_F(Meas, RefusedMessageKeepsTheLastList) {
  FrameBuilder good("[MEAS1B]");
  good.Version(1).U8(1);
  Satellite(good, 7, 2, 210000, 0);
  Measurement(good, Signal{});
  Signal l2;
  l2.band = 1;
  Measurement(good, l2);
  FrameBuilder full("[MEAS1B]");
  full.Version(0).U8(1).U32(9);
  full.U8(0x01).U8(1).U8(21).U8(0).U8(0).U8(40).U8(0).U32(23000000).I32(5);

  FrameBuilder cutInRecord("[MEAS1B]");
  cutInRecord.Version(1).U8(1);
  // The first record is whole and belongs to PRN 3. A decoder that wrote into its live list before
  // checking the rest would replace PRN 7 before it noticed the cut.
  Satellite(cutInRecord, 3, 2, 200000, 0);
  Measurement(cutInRecord, Signal{});
  cutInRecord.Zeros(5);
  FrameBuilder fullTooShort("[MEAS1B]");
  // Three blocks need 45 bytes and only 30 follow. Coming after a compact message, it also shows
  // that the format stays 1 when a version 0 body is refused.
  fullTooShort.Version(0).U8(3).U32(1).Zeros(30);

  struct Case {
    const char* what;
    Bytes before;
    Bytes refused;
    int count;
    int prn;
  };
  const Case cases[] = {
      {"compact, then a compact body ending inside a record", good.Build(), cutInRecord.Build(), 2, 7},
      {"full, then a full body failing the size test", full.Build(), fullTooShort.Build(), 1, 21},
      {"compact, then a full body failing the size test", good.Build(), fullTooShort.Build(), 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKivoMEAS1B m;
    ASSERT_TRUE(DecodeInto(m, c.before));
    const std::uint32_t format = m.GetFormat();
    const std::uint32_t slew = m.GetTimeSlew();
    const double range = m.GetMeasBlock(0)->GetPseudorange();
    EXPECT_FALSE(DecodeInto(m, c.refused));
    EXPECT_EQ(m.GetMeasCount(), c.count);
    EXPECT_EQ(m.GetFormat(), format);
    EXPECT_EQ(m.GetTimeSlew(), slew);
    EXPECT_EQ(m.GetMeasBlock(0)->GetPrn(), c.prn);
    EXPECT_EQ(m.GetMeasBlock(0)->GetPseudorange(), range);
    // The last record is checked too, since a partial overwrite need not reach it, nor start at
    // the first.
    EXPECT_EQ(m.GetMeasBlock(c.count - 1)->GetPrn(), c.prn);
  }
}
