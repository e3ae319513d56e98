/*
 * Writes binary test messages field by field in wire order, with counts ahead of the elements they
 * cover, and returns the builder for the caller to finish with Build(). Fields the structs lack
 * get constants. NMEA text is framed separately.
 */
#include "tests/views/ChannelFrames.h"

#include <cstdio>

FrameBuilder ChnlStatusFrameOf(const std::vector<ChnlSatellite>& satellites, std::uint32_t towMs) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Version(0).Week(2300).TowMs(towMs);
  f.U8(static_cast<std::uint8_t>(satellites.size())).U8(0).U32(0).U8(0).U8(0).U32(0);
  for (const ChnlSatellite& sat : satellites) {
    f.U8(sat.prn).U8(sat.type).U16(sat.azimuth).U8(sat.elevation).U8(0);
    f.U8(static_cast<std::uint8_t>(sat.channels.size()));
    for (const ChnlChannel& c : sat.channels) {
      f.U8(c.number).U8(c.code).U8(c.state).U8(0).U8(c.cn0).I8(c.costas).U8(c.timeout);
      f.U8(static_cast<std::uint8_t>((c.allocation << 4) | (c.multipath & 0x0F)));
    }
  }
  return f;
}

FrameBuilder Meas2Frame(const std::vector<Meas2Block>& blocks, std::uint32_t towMs) {
  FrameBuilder f("[MEAS2B]");
  f.Version(0).Week(2300).TowMs(towMs);
  f.U8(static_cast<std::uint8_t>(blocks.size())).U32(0);
  for (const Meas2Block& b : blocks) {
    f.U8(b.prValid ? 1 : 0).U8(1).U8(b.prn).U8(b.type).U8(90).U8(b.cn0).U8(0);
    f.U32(b.rangeCm).I32(b.phase).I32(b.dopplerMHz).U8(b.frequencyIndex);
  }
  return f;
}

FrameBuilder CompactMeasFrame(const std::vector<CompactSatellite>& satellites, std::uint32_t towMs) {
  FrameBuilder f("[MEAS1B]");
  f.Version(1).Week(2300).TowMs(towMs);
  f.U8(static_cast<std::uint8_t>(satellites.size()));
  for (const CompactSatellite& sat : satellites) {
    f.U8(sat.id);
    // The record count takes the top four bits (at most 15) and the coarse range the 19 bits from
    // bit 9: one record at 200000 gives 0x161A8000.
    f.U32((static_cast<std::uint32_t>(sat.records.size()) << 28) | ((sat.coarseRange & 0x7FFFF) << 9));
    for (const CompactRecord& r : sat.records) {
      // Band 1, code 1 and C/No 45 pack to 8192 + 1024 + 720 = 9936.
      f.U16(static_cast<std::uint16_t>((r.band << 13) | (r.code << 10) | ((r.cn0 & 0x3F) << 4)));
      f.U16(r.fineRange);
      f.U32(((r.phase & 0xFFFFF) << 12) | (r.doppler & 0xFFF));
    }
  }
  return f;
}

std::string NmeaSentence(const std::string& body) {
  unsigned sum = 0;
  // The XOR covers the body without "$" and "*"; the cast keeps a negative char from setting bits
  // above the low eight, which would print extra digits.
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}
