/*
 * Feeds logs built in memory, written to a temporary file, to the bracketed message readers and
 * checks what comes out. CRinexFrameReader is tested for finding sound frames among damaged ones
 * and for its skip counts. CRinexBracketedReader adds decoding and hands out items of the kinds
 * chosen at Rewind until it reports End. Conversion of a measurement message to an epoch is tested
 * directly, without a file, with one epoch object reused across calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "messages/ByteCodec.h"
#include "messages/KivoMEAS1B.h"
#include "rinex/RinexBracketedReader.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

class RinexBracketedReaderTest : public TempDirTest {
 protected:
  // The fixture keeps ownership of the file: the pointer is good until the next Open or the end of
  // the test, and a reader must not be used after that.
  std::FILE* Open(const std::string& content) {
    const auto path = tempDir.WriteFile("log", content);
    m_file.reset(std::fopen(path.c_str(), "rb"));
    return m_file.get();
  }
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> m_file;
};

CKivoMEAS1B Decoded(const std::string& frame) {
  CKivoMEAS1B m;
  EXPECT_TRUE(m.Decode(reinterpret_cast<const std::uint8_t*>(frame.data()), static_cast<int>(frame.size())));
  return m;
}

// The frames a reader finds in the whole log, and what it counted as skipped.
struct FramesFound {
  std::vector<std::string> frames;
  std::int64_t skippedFrames = 0;
  std::int64_t skippedBytes = 0;
  int busy = 0;
};

// Steps the reader through to End. Busy carries no frame; it only hands control back in a long
// search, so it is counted and the loop goes on.
FramesFound ReadAll(std::FILE* file) {
  CRinexFrameReader reader(file);
  // Only damage under these names enters the skip counts, which is why the damaged [X] in the
  // cases below counts as nothing.
  reader.SetCountedNames({"[PVT1B]", "[MEAS1B]"});
  reader.Rewind();
  FramesFound found;
  for (;;) {
    const CRinexFrameReader::Step step = reader.ReadBracketedMessage();
    if (step == CRinexFrameReader::Step::End) break;
    if (step == CRinexFrameReader::Step::Busy) ++found.busy;
    if (step == CRinexFrameReader::Step::Frame)
      found.frames.emplace_back(reinterpret_cast<const char*>(reader.Frame()), static_cast<std::size_t>(reader.FrameSize()));
  }
  found.skippedFrames = reader.SkippedFrames();
  found.skippedBytes = reader.SkippedBytes();
  return found;
}

// Overwrites the two length bytes after the closing bracket, low byte first: 2000 is 0x07D0,
// stored as D0 07. The CRC text is left as it was.
std::string WithLength(std::string frame, int length) {
  const std::size_t at = frame.find(']') + 1;
  frame[at] = static_cast<char>(length & 0xFF);
  frame[at + 1] = static_cast<char>(length >> 8);
  return frame;
}

}  // namespace

TEST_F(RinexBracketedReaderTest, DamagedFramesArePassedOverFromTheirBracketAndCounted) {
  const std::string good = Pvt1bFrame(kWeek, 1000, true, 1, 2, 3);
  const std::string other = Pvt1bFrame(kWeek, 2000, true, 1, 2, 3);
  std::string badCrc = good;
  // A frame ends in four CRC digits, CR and LF, so the third byte from the end is the last digit.
  // It is swapped for a digit that is sure to differ.
  badCrc[badCrc.size() - 3] = badCrc[badCrc.size() - 3] == '0' ? '1' : '0';
  std::string noCrLf = good;
  // Replaces the CR, so the frame keeps its size but ends in two line feeds.
  noCrLf[noCrLf.size() - 2] = '\n';
  const std::string greedy = WithLength(good, 2000);  // claims the frames after it
  std::string many;
  std::vector<std::string> manyFrames = {good};
  // These frames lie behind the false length and must all be found, so the reader has to search
  // again from within the damaged frame and not from its claimed end.
  for (int i = 0; i < 30; ++i) {
    many += other;
    manyFrames.push_back(other);
  }
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> frames;
    std::int64_t skippedFrames, skippedBytes;
  };
  const Case cases[] = {
      {"a bad CRC and a bad line end, then a sound frame", "junk" + badCrc + noCrLf + good, {good}, 2,
       static_cast<std::int64_t>(badCrc.size() + noCrLf.size())},
      {"a length that claims the next frames", greedy + good + many, manyFrames, 1, static_cast<std::int64_t>(greedy.size())},
      {"a name of a kind not counted, its length cut short", "[X]\x02" + good, {good}, 0, 0},
      {"a frame cut off by the end of the log", good + other.substr(0, 30), {good}, 1, 30},
      {"a name too long for a frame", "[" + std::string(3000, 'A') + good, {good}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FramesFound found = ReadAll(Open(c.log));
    EXPECT_EQ(found.frames, c.frames);
    EXPECT_EQ(found.skippedFrames, c.skippedFrames);
    EXPECT_EQ(found.skippedBytes, c.skippedBytes);
  }
}

TEST_F(RinexBracketedReaderTest, LongStretchesWithoutFramesLetTheCallerReport) {
  const std::string good = Pvt1bFrame(kWeek, 1000, true, 1, 2, 3);
  // About three million opening brackets, each a possible start of a name and none leading to a
  // frame except the last part of the log.
  const FramesFound found = ReadAll(Open(std::string(3 << 20, '[') + good));
  EXPECT_EQ(found.frames, std::vector<std::string>{good});
  // The search has to return at least ten times on the way, so that a caller can show progress.
  EXPECT_GE(found.busy, 10);
}

TEST_F(RinexBracketedReaderTest, AFrameItsDecoderRefusesIsSkipped) {
  // A sound frame too short to hold a message header.
  std::string shortFrame = "[MEAS1B]";
  // The length 5 counts its own two bytes and the three after it. The size is passed to the string
  // because the text holds a zero byte.
  shortFrame += std::string("\x05\x00\x01\x02\x03", 5);
  // Room for the star, four hex digits, CR, LF and the closing zero: exactly 8.
  char trailer[8];
  std::snprintf(trailer, sizeof trailer, "*%04x\r\n",
                ComputeCrc16(reinterpret_cast<const std::uint8_t*>(shortFrame.data()) + 8, 5));
  shortFrame += trailer;
  CRinexBracketedReader reader(Open(shortFrame + Meas1bFrame(kWeek, 1000, {{1, {{0, 0, 2.0e7, 0, 45, 0, true}}}})), 2.11);
  reader.Rewind(RINEX_WANT_EPOCHS);
  RinexLogItem item;
  // The first item is already the epoch: the short frame passes the CRC check, is refused by the
  // decoder and is stepped over within this call.
  reader.Next(item);
  EXPECT_EQ(item.kind, RinexItemKind::Epoch);
  reader.Next(item);
  EXPECT_EQ(item.kind, RinexItemKind::End);
  EXPECT_EQ(reader.SkippedFrames(), 1);
  EXPECT_EQ(reader.SkippedBytes(), static_cast<std::int64_t>(shortFrame.size()));
}

TEST_F(RinexBracketedReaderTest, MeasurementsByVersionAndSystem) {
  ObsEpoch epoch;
  const std::vector<SatSignals> sats = {
      {5, {{0, 0, 2.0e7, 0, 45, 0, true}, {1, 0, 2.0e7 + 2, 0, 40, 0, true}}},  // L1 C/A and L2C
      {40, {{0, 0, 2.1e7, 0, 45, 0, true}, {1, 0, 2.1e7 + 2, 0, 40, 0, true}}},  // GLONASS slot 3: L1 and L2 C/A
      {129, {{0, 0, 3.8e7, 0, 45, 0, true}}},
  };
  // A week has 604,800,000 ms, so 604,800,500 is half a second into the next one.
  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 604800500, sats)), epoch, 2.10);
  EXPECT_EQ(epoch.week, kWeek + 1);  // a time of week past the week's end belongs to the next
  EXPECT_DOUBLE_EQ(epoch.seconds, 0.5);
  EXPECT_TRUE(epoch.hasData);
  ASSERT_NE(epoch.gps.Find(5), nullptr);
  EXPECT_FALSE(epoch.gps.Find(5)->l2.codeValid);  // no L2C in 2.10
  ASSERT_NE(epoch.glonass.Find(3), nullptr);
  EXPECT_FALSE(epoch.glonass.Find(3)->l2.codeValid);
  EXPECT_TRUE(epoch.glonass.Find(3)->l2.phaseValid);
  ASSERT_NE(epoch.sbas.Find(129), nullptr);

  // The same satellites at version 2.11 now keep their second-frequency code, which 2.10 left out.
  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 1000, sats)), epoch, 2.11);
  EXPECT_TRUE(epoch.gps.Find(5)->l2.codeValid);
  EXPECT_DOUBLE_EQ(epoch.gps.Find(5)->l2.codeRange, 2.0e7 + 2);
  EXPECT_TRUE(epoch.glonass.Find(3)->l2.codeValid);

  // GLONASS alone is no epoch; satellites no longer measured leave the maps.
  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 2000, {sats[1]})), epoch, 2.11);
  // The epoch still holds the satellites of the call before, so this also shows that old data does
  // not linger.
  EXPECT_FALSE(epoch.hasData);
  EXPECT_EQ(epoch.gps.Find(5), nullptr);
  EXPECT_EQ(epoch.sbas.Find(129), nullptr);
}

TEST_F(RinexBracketedReaderTest, AlmanacsGiveFrequenciesAndTauCOnlyFromTheFormThatCarriesIt) {
  std::array<int, 25> channels{};
  // The index is the GLONASS slot and the value its frequency channel, which may be negative.
  channels[3] = -2;
  const double tauC = -1.5e-7;
  CRinexBracketedReader reader(Open(GlonassAlmanacFrame(kWeek, 1000, channels) + GlonassAlmanacFrame(kWeek, 2000, {}, &tauC) +
                                    Meas1bFrame(kWeek, 3000, {{1, {{0, 0, 2.0e7, 0, 45, 0, true}}}})),
                               2.11);
  reader.Rewind(RINEX_WANT_ALMANACS);
  RinexLogItem item;
  reader.Next(item);
  ASSERT_EQ(item.kind, RinexItemKind::GlonassAlmanac);
  EXPECT_EQ(item.glonassFrequency[3], -2);
  // The first almanac was built without tauC, and the item has to say so rather than pass off a
  // number as known.
  EXPECT_FALSE(item.tauCKnown);
  reader.Next(item);
  ASSERT_EQ(item.kind, RinexItemKind::GlonassAlmanac);
  EXPECT_TRUE(item.tauCKnown);
  // Compared within 2^-31, about 4.7e-10, which is some 0.3 percent of the value.
  EXPECT_NEAR(item.tauC, tauC, std::ldexp(1.0, -31));
  reader.Next(item);
  EXPECT_EQ(item.kind, RinexItemKind::End);  // the epoch was not asked for
}
