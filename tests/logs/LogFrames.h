/*
 * Builds binary log frames in memory. A maker names its message, sets header values through
 * FrameBuilder, appends the body fields in wire order and returns the bytes from Build, which
 * Append can then join into a log. Structs with defaulted members let a caller change one field
 * and keep the rest; the other makers take a few arguments and write constants for everything
 * else. Makers that take a list write its count and then one entry after another, so count and
 * entries have to agree. No state is shared between calls, so a frame depends on its arguments
 * alone.
 */
#pragma once
// Frames of every message kind that the Data Parsing tool reads, made with the test frame builder,
// for the parsing tests, the golden logs, the benchmark and the fuzz seeds. Each maker takes the
// fields the tables show; whatever it does not take gets a fixed value.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace logframes {

using Bytes = std::vector<std::uint8_t>;

// The source must not be the log itself, since a vector cannot insert a range of its own elements.
inline void Append(Bytes& log, const Bytes& more) { log.insert(log.end(), more.begin(), more.end()); }
// Copies by size, so zero bytes inside the text are kept, and a char above 127 becomes the byte
// with the same bits.
inline void Append(Bytes& log, const std::string& text) { log.insert(log.end(), text.begin(), text.end()); }

// [PVT1B], compact layout of version 2 (all 46 columns).
struct PvtCompact {
  std::uint8_t navSts = 0x05;  // valid, 3D
  // 37 degrees is 37 * 3600 * 2048 = 272793600. Even 180 degrees gives 1327104000, which still
  // fits a signed 32-bit integer.
  std::int32_t latitude = 37 * 3600 * 2048;  // 1/2048 arc-second
  std::int32_t longitude = -122 * 3600 * 2048;
  std::uint8_t fraction = 0x21;
  std::int32_t heightMm = 12345;
  // Held in 32 bits but written as 24, so the value has to stay within -8388608 to 8388607, about
  // 8192 m either way. The three velocities have the same limit on their raw values.
  std::int32_t geoidSeparation = -32 * 1024;  // 1/1024 m
  // 512, 256 and 1024 are 0.5, 0.25 and 1 m, the same deviations PvtFull has by default, so both
  // layouts describe the same accuracy.
  std::uint16_t latDev = 512, lonDev = 256, htDev = 1024;  // 1/1024 m
  std::uint8_t nDop = 12, eDop = 9, uDop = 20;  // tenths
  std::int32_t nVel = 100, eVel = -200, uVel = 3;  // 1/1024 m/s
  std::uint8_t numSatsTracked = 14;
  std::uint8_t modeByte = 0x21;  // navigation mode 2, correction source 1
  std::uint16_t corrAge = 35, baseSiteId = 77;
  std::uint8_t fom = 4;
  std::uint8_t navStatus = 1;
  std::int16_t nSetCorr = 10, eSetCorr = -20, uSetCorr = 30;  // mm
  std::uint8_t maskFlags = 0x13;  // GPS, GLONASS, SBAS
  std::uint32_t gpsPos = 0xABCD, gpsVel = 0x0F, glnPos = 0x7, glnVel = 0x3, wasPos = 0x1, wasVel = 0;
  std::uint8_t navSts2 = 0x01;
};

inline Bytes PvtCompactFrame(std::uint16_t week, std::uint32_t towMs, const PvtCompact& p = {}) {
  FrameBuilder f("[PVT1B]");
  f.Week(week).TowMs(towMs).Version(2).TimeQuality(3);
  f.U8(p.navSts).I32(p.latitude).I32(p.longitude).U8(p.fraction).I32(p.heightMm).I24(p.geoidSeparation);
  f.U16(p.latDev).U16(p.lonDev).U16(p.htDev).U8(p.nDop).U8(p.eDop).U8(p.uDop);
  f.I24(p.nVel).I24(p.eVel).I24(p.uVel).U8(p.numSatsTracked).U8(p.modeByte).U16(p.corrAge).U16(p.baseSiteId);
  f.U8(p.fom).U8(p.navStatus).I16(p.nSetCorr).I16(p.eSetCorr).I16(p.uSetCorr).U8(p.maskFlags);
  // A system's two masks are present only when its flag is set, with no filler otherwise, so
  // navSts2 moves by 8 bytes for each flag. With the default 0x13 all three pairs are written, 24
  // bytes in total.
  if (p.maskFlags & 0x01) f.U32(p.gpsPos).U32(p.gpsVel);
  if (p.maskFlags & 0x02) f.U32(p.glnPos).U32(p.glnVel);
  if (p.maskFlags & 0x10) f.U32(p.wasPos).U32(p.wasVel);
  f.U8(p.navSts2);
  return f.Build();
}

// [PVT1B], full layout (35 columns).
struct PvtFull {
  std::uint8_t navStatus = 1;
  std::uint8_t datum = 2;
  double latitude = 37.5, longitude = -122.25;
  double height = 10.5, geoidSeparation = -32.0;
  double latDev = 0.5, lonDev = 0.25, htDev = 1.0;
  // These are doubles here but are written as single precision. 2.0 survives exactly, while 1.2
  // and 0.9 do not, so a test should compare those with a tolerance or against the float value.
  double nDop = 1.2, eDop = 0.9, uDop = 2.0;
  double nVel = 0.125, eVel = -0.25, uVel = 0.0;
  std::uint8_t gpsNumPos = 3;
  std::uint32_t gpsPos = 0x0B;
  std::uint8_t gpsNumVel = 2;
  std::uint32_t gpsVel = 0x03;
  std::uint8_t numSatsTracked = 9, navMode = 1, corrSource = 0;
  std::uint16_t corrAge = 12, baseSiteId = 5;
  double nSetCorr = 0.5, eSetCorr = -0.5, uSetCorr = 1.5;
};

inline Bytes PvtFullFrame(std::uint16_t week, std::uint32_t towMs, const PvtFull& p = {}) {
  FrameBuilder f("[PVT1B]");
  f.Week(week).TowMs(towMs).Version(0).TimeQuality(2);
  f.U8(p.navStatus).U8(p.datum).Double(p.latitude).Double(p.longitude).Float(p.height).Float(p.geoidSeparation);
  f.Float(p.latDev).Float(p.lonDev).Float(p.htDev).Float(p.nDop).Float(p.eDop).Float(p.uDop);
  f.Float(p.nVel).Float(p.eVel).Float(p.uVel).U8(p.gpsNumPos).U32(p.gpsPos).U8(p.gpsNumVel).U32(p.gpsVel);
  f.U8(p.numSatsTracked).U8(p.navMode).U8(p.corrSource).U16(p.corrAge).U16(p.baseSiteId);
  f.Float(p.nSetCorr).Float(p.eSetCorr).Float(p.uSetCorr);
  return f.Build();
}

// [CHNLSTATUS1B], full layout (version 0).
struct ChnlChannel {
  // Both channel status layouts take this struct. The full one writes each member as its own byte;
  // the compact one packs state with loopBw, shortens code and timeout, and leaves modeByte out.
  std::uint8_t number = 1, code = 0, state = 5, loopBw = 2, cn0 = 181;
  std::int8_t costas = -10;
  std::uint8_t timeout = 3, modeByte = 0x21;
};
struct ChnlSat {
  std::uint8_t prn = 7, satType = 0;
  std::uint16_t azimuth = 250;
  std::uint8_t elevation = 35, corrAge = 4;
  std::vector<ChnlChannel> channels;
};
struct ChnlStatus {
  std::uint8_t coopTrk = 1;
  std::uint32_t satBitMask = 1;
  std::uint8_t cvCn0 = 203, cvState = 6;
  std::uint32_t cvChannel = 1545;
  std::vector<ChnlSat> sats;
};

inline Bytes ChnlStatusFullFrame(std::uint16_t week, std::uint32_t towMs, const ChnlStatus& m) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  // The satellite count is one byte, so at most 255 satellites can be described: 256 would be
  // counted as 0 while their blocks still followed.
  f.U8(static_cast<std::uint8_t>(m.sats.size())).U8(m.coopTrk).U32(m.satBitMask).U8(m.cvCn0).U8(m.cvState).U32(m.cvChannel);
  for (const ChnlSat& s : m.sats) {
    // Seven bytes per satellite, the last being its channel count, then 8 bytes per channel. A
    // satellite with two channels takes 7 + 16 = 23 bytes, and one without channels is just the 7
    // bytes with a count of 0.
    f.U8(s.prn).U8(s.satType).U16(s.azimuth).U8(s.elevation).U8(s.corrAge).U8(static_cast<std::uint8_t>(s.channels.size()));
    for (const ChnlChannel& c : s.channels) {
      f.U8(c.number).U8(c.code).U8(c.state).U8(c.loopBw).U8(c.cn0).I8(c.costas).U8(c.timeout).U8(c.modeByte);
    }
  }
  return f.Build();
}

// [CHNLSTATUS1B], compact layout of version 2: satellite ids are mapped (1-37 GPS, 38-61 GLONASS
// slot + 37, 62-111 the fourth system's PRN + 13, 120-138 SBAS). The channel code is 5 bits.
struct ChnlCompactSat {
  std::uint8_t id = 7;
  std::uint16_t azimuth = 120;
  std::uint8_t elevation = 45;
  std::vector<ChnlChannel> channels;
};

inline Bytes ChnlStatusCompactFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<ChnlCompactSat>& sats,
                                    std::uint8_t cvState = 2) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Week(week).TowMs(towMs).Version(2).TimeQuality(1);
  // The satellite count shares its byte with the set top bit, which leaves seven bits: 3
  // satellites give 0x83, and 127 is the most that can be counted.
  f.U8(0x80 | 100).U8(cvState).U32(77).U8(0x86).U8(0x80).U8(0x80 | static_cast<std::uint8_t>(sats.size()));
  for (const ChnlCompactSat& s : sats) {
    // Azimuth takes the upper nine bits and elevation the lower seven. The defaults 120 and 45
    // give 0x3C00 | 0x2D = 0x3C2D. An azimuth above 511 would lose its high bits in the cast.
    f.U8(s.id).U8(static_cast<std::uint8_t>(s.channels.size()))
        .U16(static_cast<std::uint16_t>((s.azimuth << 7) | (s.elevation & 0x7F)));
    for (const ChnlChannel& c : s.channels) {
      // Bit 7 of the code passes through, its low five bits move up by two and bit 0 is set, so
      // 0x81 becomes 0x80 | 0x04 | 0x01 = 0x85. State 5 with loopBw 2 packs to 0x2A, and timeout 3
      // to 0x0E. A state above 31 or a timeout above 63 would lose its high bits.
      f.U8(c.number).U8(static_cast<std::uint8_t>((c.code & 0x80) | ((c.code & 0x1F) << 2) | 1))
          .U8(static_cast<std::uint8_t>((c.state << 3) | (c.loopBw & 7))).U8(c.cn0).I8(c.costas)
          .U8(static_cast<std::uint8_t>((c.timeout << 2) | 2));
    }
  }
  return f.Build();
}

// [MEAS1B], full layout.
struct MeasFullBlock {
  std::uint8_t flags = 1, channel = 1, prn = 5, type = 0, costas = 90, cn0 = 45, slips = 0;
  std::uint32_t pseudorange = 21000000;
  std::int32_t phase = -12345;
};

inline Bytes MeasFullFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<MeasFullBlock>& blocks) {
  FrameBuilder f("[MEAS1B]");
  f.Week(week).TowMs(towMs).TimeQuality(2);
  f.U8(static_cast<std::uint8_t>(blocks.size())).U32(0);
  for (const MeasFullBlock& b : blocks) {
    // Each block is 15 bytes: seven single bytes, then the unsigned pseudorange and the signed
    // phase, four bytes each.
    f.U8(b.flags).U8(b.channel).U8(b.prn).U8(b.type).U8(b.costas).U8(b.cn0).U8(b.slips).U32(b.pseudorange).I32(b.phase);
  }
  return f.Build();
}

// [CVSATLIST1B].
struct CvSat {
  std::uint16_t id = 1;
  double longitude = -98.5;
  std::uint8_t look = 7, mode = 26;
};

inline Bytes CvSatListFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<CvSat>& sats) {
  FrameBuilder f("[CVSATLIST1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(static_cast<std::uint8_t>(sats.size()));
  for (const CvSat& s : sats) f.U16(s.id).Double(s.longitude).U8(s.look).U8(s.mode);
  // Short lists are padded so that the body has at least 31 bytes. Two satellites make 1 + 2 * 12
  // = 25 bytes and get 6 zeros; three make 37 and get none. A reader must therefore go by the
  // count, not by the length.
  if (f.BodySize() < 31) f.Zeros(31 - f.BodySize());
  return f.Build();
}

// [CVSTATUS1B] of the given version; version 1 carries the channel step.
inline Bytes CvStatusFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t version, std::uint32_t firstWord,
                           double strength = 170.0, std::uint32_t channelStep = 9) {
  FrameBuilder f("[CVSTATUS1B]");
  f.Week(week).TowMs(towMs).Version(version);
  f.U32(firstWord).U8(3).U8(1).Float(strength).Float(0.5).Float(97.25).Float(1.5).U32(4).Float(-12.75);
  // The zero byte is written for every version; version 1 adds four bytes after it. For other
  // versions channelStep is ignored.
  if (version == 1) f.U8(0).U32(channelStep);
  else f.U8(0);
  return f.Build();
}

// [ECHODGPSB]: the type byte, then the correction message.
inline Bytes EchoFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t type, const Bytes& correction) {
  // The correction is appended as given, with no length field of its own, so its size follows from
  // the frame's length. An empty one leaves a body of just the type byte.
  return FrameBuilder("[ECHODGPSB]").Week(week).TowMs(towMs).U8(type).Bytes(correction).Build();
}

// [RTKSTATUS1B], full layout.
inline Bytes RtkStatusFullFrame(std::uint16_t week, std::uint32_t towMs) {
  FrameBuilder f("[RTKSTATUS1B]");
  f.Week(week).TowMs(towMs).TimeQuality(3);
  // Neighbouring fields get different values such as 9, 10, 8 and 7, so a parser that swaps two of
  // them is noticed. RtkStatusCompactFrame repeats these numbers, mostly in narrower fields.
  f.U8(1).U8(4).U8(2).U16(1001).U16(9).U16(10).U16(8).U16(7).U16(1).U32(3600);
  f.U32(0xFFFFFFFF).U32(0x0F).U32(0x10).I32(-2048).I32(4096).I32(1024).U16(250);
  return f.Build();
}

// [RTKSTATUS1B], compact layout with the given system flags (bit 0 GPS, 1 GLONASS, 4 SBAS).
inline Bytes RtkStatusCompactFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t systems) {
  FrameBuilder f("[RTKSTATUS1B]");
  f.Week(week).TowMs(towMs).Version(1).TimeQuality(3);
  f.U8(1).U8(0x52).U16(1001).U8(9).U8(10).U8(8).U8(7).U16(1).U32(3600).U8(systems);
  // Every mask gets its own value, so one credited to the wrong system or signal shows up. For
  // systems 0x11, GPS gets 0x11 to 0x13 and SBAS 0x111 to 0x113; with GLONASS flagged as well,
  // SBAS moves on to 0x211.
  std::uint32_t value = 0x11;
  // Masks follow in ascending bit order, three words per flagged system. Other bits of systems go
  // into the flags byte but add no words.
  for (int bit : {0, 1, 4}) {
    if (systems & (1 << bit)) {
      f.U32(value).U32(value + 1).U32(value + 2);
      value += 0x100;
    }
  }
  f.I32(-2048).I32(4096).I32(1024).U16(250);
  if (f.BodySize() < 29) f.Zeros(29 - f.BodySize());
  return f.Build();
}

// [MBRTK1B].
inline Bytes MbRtkFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t status, float heading = 271.5f) {
  FrameBuilder f("[MBRTK1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  // The time of week appears twice, in the header and as the first body field. The fractions
  // written here are exact in binary, so parsed values can be compared without a tolerance.
  f.U32(towMs).U16(12).U8(status).Float(heading).Float(0.25).Float(1.5).Float(-2.25).Float(0.125);
  f.U16(10).U16(11).U16(25).Float(0.5).Float(-0.5).Float(0.0).U16(120).U16(980);
  return f.Build();
}

// [CODENAVSTATUS1B], full layout, with blocks for the given PRNs.
inline Bytes CodeNavFullFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::uint8_t>& prns) {
  FrameBuilder f("[CODENAVSTATUS1B]");
  f.Week(week).TowMs(towMs).TimeQuality(2);
  f.U8(3).U8(1).Double(37.123456789).Double(-122.5).Double(12.5).U32(0xFFFFFFFF).U32(0x12);
  f.U8(static_cast<std::uint8_t>(prns.size()));
  for (std::uint8_t prn : prns) {
    // Blocks differ only in the PRN, so a test can tell whether a reader kept its place by
    // checking that later blocks repeat the first. Each takes 27 bytes.
    f.U8(prn).U32(0x1F).U16(245).U16(33).U32(150).I16(-25).I16(12).U16(99).I16(-300).I16(450).I16(7).U16(25);
  }
  return f.Build();
}

// [CODENAVSTATUS1B], compact layout.
inline Bytes CodeNavCompactFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::uint8_t>& satBytes) {
  FrameBuilder f("[CODENAVSTATUS1B]");
  f.Week(week).TowMs(towMs).Version(1).TimeQuality(2);
  // Latitude and longitude use the same scale as PvtCompact, 2048 steps per arc-second.
  f.U8(3).U8(1).I32(37 * 3600 * 2048).I32(-122 * 3600 * 2048).U8(0x84).I32(12345);
  // All six masks are written unconditionally, the zero one included, unlike the flagged masks of
  // PvtCompactFrame.
  f.U32(0xF).U32(0x3).U32(0x1).U32(0x7).U32(0x2).U32(0);
  f.U8(static_cast<std::uint8_t>(satBytes.size()));
  // The satellite byte is written as passed in, so the caller has to supply it already in the form
  // the layout uses.
  for (std::uint8_t id : satBytes) f.U8(id).U32(0x3).U8(100).U8(40).U32(250).I16(5).I16(-5).U16(3).I16(1).I16(2).I16(3).U16(14);
  return f.Build();
}

// [PHASENAVSTATUS1B], full layout, with blocks for the given PRNs.
inline Bytes PhaseNavFullFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::uint8_t>& prns) {
  FrameBuilder f("[PHASENAVSTATUS1B]");
  f.Week(week).TowMs(towMs).TimeQuality(3);
  f.Double(37.123456789).Double(-122.5).Double(12.5).Float(0.02).Float(0.03).Float(0.05);
  f.U16(120).U8(5).U8(8).U8(7).U8(6).U32(0).U8(0).U8(0).U8(4).U8(1).U32(0xFFFFFFFF);
  f.U16(1000).I16(-2250).U16(12).U16(1).U16(2).U16(30);
  f.U8(static_cast<std::uint8_t>(prns.size()));
  // One block is 23 bytes. 1234 followed by -1234 checks that sign and order of the two fields are
  // kept.
  for (std::uint8_t prn : prns) f.U8(prn).U32(0xA5).U16(90).U16(45).I16(1234).I16(-1234).I16(500).U16(20).I16(-7).I16(8).U16(25);
  return f.Build();
}

// [NAVCONFIG1B] with the given lists.
inline Bytes NavConfigFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::int32_t>& modes,
                            const std::vector<std::uint8_t>& precedences) {
  FrameBuilder f("[NAVCONFIG1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(1).Double(100.5).U8(1).U8(0).U8(1).Double(6.0).I32(4);
  f.U8(static_cast<std::uint8_t>(modes.size()));
  // Four bytes per mode, and one per precedence further down. Everything behind the lists shifts
  // with their lengths, so non-empty lists are needed to catch a reader that assumes fixed
  // offsets. Either list may be empty, leaving just its zero count.
  for (std::int32_t mode : modes) f.I32(mode);
  f.U8(static_cast<std::uint8_t>(precedences.size()));
  for (std::uint8_t precedence : precedences) f.U8(precedence);
  f.Double(10.0);
  // Alternating 0 and 1 reveals flags read one position off.
  for (int i = 0; i < 12; ++i) f.U8(static_cast<std::uint8_t>(i % 2));
  f.I32(60).I32(30).I32(120).I32(-1).U8(0).I32(100).I32(200).U8(1);
  f.Double(12.5).Double(13.5).Double(14.5).Double(30.0);
  // 65535 and the -1 that follows later have the same 16 bits, so they tell an unsigned reading
  // from a signed one.
  f.U16(65535).U8(1).U8(0).Double(5.0).U8(0).U8(1).I16(-1).I16(3);
  for (int i = 0; i < 6; ++i) f.U8(static_cast<std::uint8_t>(i));
  f.Double(0.75).U8(1).U8(0).U8(1).Float(0.0625).U8(1).U8(2).U16(3);
  for (int i = 0; i < 5; ++i) f.U8(1);
  f.U16(4).U8(1).U16(513);
  return f.Build();
}

// [EPHEM1B] of a GPS satellite: the 24 words of subframes 1 to 3 (version 0, no system byte).
inline Bytes EphemGpsFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t sv) {
  FrameBuilder f("[EPHEM1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(sv);
  for (int i = 0; i < 24; ++i) {
    // Gives repeatable filler, not a real orbit. For sv 1 the first words are 0x5A5A5A and
    // 0xB4B4B4, and the third, 0x10F0F0E, is cut to 0x0F0F0E by the 24-bit mask.
    const std::uint32_t word = (0x5A5A5Au * static_cast<std::uint32_t>(i + sv)) & 0xFFFFFF;
    f.U8(static_cast<std::uint8_t>(word >> 16)).U8(static_cast<std::uint8_t>(word >> 8)).U8(static_cast<std::uint8_t>(word));
  }
  return f.Build();
}

// [EPHEM1B] of a GLONASS slot (version 1 with the system byte); the frequency channel (-7 to 24)
// goes into string 1 as the receiver sends it, negative channels as 32 + channel.
inline Bytes EphemGlonassFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t slot, int channel) {
  FrameBuilder f("[EPHEM1B]");
  f.Week(week).TowMs(towMs).Version(1).TimeQuality(1);
  f.U8(3).U8(slot);
  for (int s = 0; s < 4; ++s) {
    for (int w = 0; w < 3; ++w) {
      std::uint32_t word = 0x01020304u * static_cast<std::uint32_t>(s * 3 + w + 1);
      // The third word of the first string gives up its top 12 bits to the channel. Channel -4
      // becomes 28, turning 0x0306090C into 0x01C6090C. Channels -7 to -1 map to 25 to 31, so they
      // never collide with 0 to 24.
      if (s == 0 && w == 2) word = (word & 0x000FFFFF) | (static_cast<std::uint32_t>(channel < 0 ? channel + 32 : channel) << 20);
      f.U32(word);
    }
  }
  return f.Build();
}

// [ALM1B] GPS almanac (length 863) with usable pages for the given PRNs.
inline Bytes AlmGpsFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::uint8_t>& prns) {
  FrameBuilder f("[ALM1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(0).U16(2199).U32(345600000).U16(2200).U32(144 * 4096).U8(7);
  // Writes the low 24 bits with the most significant byte first; higher bits are dropped.
  auto word24 = [&f](std::uint32_t w) {
    f.U8(static_cast<std::uint8_t>(w >> 16)).U8(static_cast<std::uint8_t>(w >> 8)).U8(static_cast<std::uint8_t>(w));
  };
  for (int sv = 1; sv <= 32; ++sv) {
    bool usable = false;
    for (std::uint8_t prn : prns) usable = usable || prn == sv;
    // An unlisted satellite still takes its 24 bytes, as zeros, so later pages stay in place and
    // the length does not depend on prns. PRNs outside 1 to 32 match nothing.
    if (!usable) {
      for (int i = 0; i < 8; ++i) word24(0);
      continue;
    }
    word24((static_cast<std::uint32_t>(sv) << 16) | 0x2000);
    // This 144 is the one in 144 * 4096 above; change both together to keep the two reference
    // times equal.
    word24((144u << 16) | 0x0800);
    word24(0xFFFFu << 8);
    word24(10554368);
    word24(0x800000);
    word24(0x400000);
    word24(0);
    word24(0xFF0000 | (0b001u << 5) | (0b111u << 2));
  }
  // Health, ionosphere/UTC and configuration pages.
  for (int i = 0; i < 8; ++i) word24(0x3F0000u >> i);
  // With these pages the body is 14 + 32 * 24 + 3 * 24 = 854 bytes, and 9 more make the 863 of the
  // message length.
  for (int i = 0; i < 8; ++i) word24(0x123456u + 0x010101u * static_cast<std::uint32_t>(i));
  for (int i = 0; i < 8; ++i) word24(0x999999u);
  return f.Build();
}

// [ALM1B] GLONASS almanac: length 610 (with the time-correction strings) or 594 (without).
inline Bytes AlmGlonassFrame(std::uint16_t week, std::uint32_t towMs, bool withTimeStrings) {
  FrameBuilder f("[ALM1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(3);
  if (withTimeStrings) {
    // These six words come before the slots, so with them each slot record starts 24 bytes later.
    f.U32(1000u << 17).U32(0x1234).U32(0x5678);
    f.U32(2u << 5).U32(0x4321).U32(0x8765);
  }
  for (std::uint32_t slot = 1; slot <= 24; ++slot) {
    f.U32((1u << 27) | (1u << 25) | (slot << 20) | (1u << 19) | (3u << 10)).U32((1u << 21) | (1u << 20) | (2u << 3)).U32(0x100u << 8);
    // The remainder keeps this value below 20, within the five bits under the 3 at bit 14. Slot 19
    // gives 19, slot 20 gives 0 and slot 24 gives 4.
    f.U32((1u << 27) | (1u << 12) | 1u).U32((1u << 22) | (4u << 1) | 1u).U32((3u << 14) | ((slot % 20) << 9));
  }
  // The slots end at 1 + 24 * 24 = 577 body bytes, so 8 zeros bring the length to 594. The
  // subtraction is unsigned: a body of more than 585 bytes would wrap to a huge count.
  if (!withTimeStrings) f.Zeros(static_cast<std::size_t>(594 - 9) - f.BodySize());
  return f.Build();
}

// [ALM1B] SBAS almanac with records for the given PRNs.
inline Bytes AlmSbasFrame(std::uint16_t week, std::uint32_t towMs, const std::vector<std::uint8_t>& prns) {
  FrameBuilder f("[ALM1B]");
  f.Week(week).TowMs(towMs).TimeQuality(1);
  f.U8(2).U8(static_cast<std::uint8_t>(prns.size()));
  for (std::uint8_t prn : prns) f.U8(prn).U8(0x5A).I32(-1).I32(2).I32(1).I16(-3).I16(4).I16(1).U16(10);
  // Rounds the length, the body plus 9, up to a multiple of 11. Two records give 9 + 2 + 2 * 22 =
  // 55, which already is one. Rounding up also keeps the unsigned subtraction below from wrapping.
  const std::size_t length = ((9 + f.BodySize() + 10) / 11) * 11;
  f.Zeros(length - 9 - f.BodySize());
  return f.Build();
}

}  // namespace logframes
