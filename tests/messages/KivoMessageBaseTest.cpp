/*
 * Checks the ground the message classes share: the header decoding and bounded cursor of
 * CKivoMessageBase, and the reader that finds framed messages in a log stream. FrameBuilder makes
 * sound or deliberately broken frames, FileWith puts them into a temporary stream, and ReadRaw or
 * a small message class reads them back. A frame is the keyword, then L bytes that begin with L
 * itself and hold header and body, then "*", four hex digits of CRC and CR LF. ReadByRule states
 * the reader's rules over a plain string; the tests with varied stream buffers compare both result
 * and stream position with it after each read. The reader only goes forward, so where one call
 * stops decides what the next can find.
 */
#include "messages/ByteCodec.h"
#include "messages/KivoCODENAVSTATUS1B.h"
#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoLogFile.h"
#include "platform/RegularFile.h"
#include "messages/KivoMessageBase.h"
#include "messages/KivoNAVCONFIG1B.h"
#include "messages/KivoPHASENAVSTATUS1B.h"
#include "messages/KivoPVT1B.h"
#include "messages/KivoRTKSTATUS1B.h"
#include "messages/KivoRTKSTATUS2B.h"
#include "tests/common/FrameBuilder.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A message class of the simplest kind: version 0 only, a body of one uint32.
class CKivoTEST1B : public CKivoMessageBase {
 public:
  CKivoTEST1B() { m_pszName = "[TEST1B]"; }
  // The base call must come first, since it stores the bytes that DecodeHeader reads. The length
  // test looks at what the header announces, the cursor at what was received; a message needs
  // both. The header fields are already updated when this returns false.
  bool Decode(const std::uint8_t* data, int length) override {
    CKivoMessageBase::Decode(data, length);
    CKivoCursor body = DecodeHeader();
    if (!body.Ok() || GetVersion() != 0 || GetLength() - 9 < 4) return false;
    m_dwValue = body.ReadU32();
    return body.Ok();
  }
  std::uint32_t GetValue() const { return m_dwValue; }

 private:
  std::uint32_t m_dwValue = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File FileWith(const std::string& content) {
  File f(std::tmpfile());
  // The stream is written and then read, so it has to be rewound in between. tmpfile removes the
  // file when the stream is closed.
  std::fwrite(content.data(), 1, content.size(), f.get());
  std::rewind(f.get());
  return f;
}

std::string Frame(std::uint32_t value, std::uint8_t version = 0) {
  // With the eight-character keyword this comes to 8 + 13 + 7 = 28 bytes: L is 13 (nine up to the
  // end of the header, four of value), the trailer seven. Byte 17 is the first of the body, byte
  // 21 the asterisk and byte 22 the first CRC digit; the offsets used below follow from that.
  return FrameBuilder("[TEST1B]").Week(2000).TowMs(123456).TimeQuality(3).Version(version).U32(value).BuildString();
}

int ReadRaw(std::FILE* f, int scanLimit = -1, const char* keyword = "[TEST1B]") {
  // The frame's bytes are thrown away; these tests look at the result code and the stream
  // position.
  std::uint8_t buffer[KIVO_MAX_FRAME_SIZE];
  return CKivoMessageBase::ReadRawMessage(f, keyword, buffer, scanLimit);
}

TEST(FrameBuilder, LaysOutTheFrame) {
  // L is 10: its own two bytes, week 2, time of week 4, one byte of version and quality, one of
  // body. Numbers are little-endian, and 0x21 holds version 2 in the high half and quality 1 in
  // the low half.
  Bytes frame = FrameBuilder("[X]").Week(0x0102).TowMs(0x03040506).TimeQuality(1).Version(2).U8(0xAA).Build();
  ASSERT_EQ(frame.size(), 3u + 10 + 7);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 13),
            (Bytes{'[', 'X', ']', 10, 0, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x21, 0xAA}));
  // The CRC starts at the length field: the keyword in front and the asterisk behind are not
  // covered.
  std::uint16_t crc = ComputeCrc16(frame.data() + 3, 10);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", crc);
  EXPECT_EQ(std::string(frame.begin() + 13, frame.end()), std::string("*") + hex + "\r\n");
}

TEST(KivoMessageBase, DecodeKeepsAtMost2048BytesAndReadsTheHeader) {
  Bytes big(3000, 0x5A);
  CKivoTEST1B message;
  // Calls the base version by name, past the override, because 3000 equal bytes are no message and
  // only the storing is of interest.
  message.CKivoMessageBase::Decode(big.data(), 3000);
  EXPECT_EQ(message.GetRawLength(), 2048);
  EXPECT_EQ(message.GetRaw()[2047], 0x5A);

  Bytes frame = FrameBuilder("[TEST1B]").Week(2000).TowMs(123456).TimeQuality(1).Version(2).U32(7).Build();
  // The checks after this one show that the header fields are set even though the version is
  // refused.
  EXPECT_FALSE(message.Decode(frame.data(), static_cast<int>(frame.size())));  // version 2 unknown
  EXPECT_EQ(message.GetTimeQuality(), 1);
  EXPECT_EQ(message.GetVersion(), 2);
  EXPECT_EQ(message.GetWeek(), 2000);
  EXPECT_EQ(message.GetTimeOfWeekMs(), 123456u);
  EXPECT_EQ(message.GetLength(), 13);
}

TEST(KivoMessageBase, DecodeRefusesABodyShorterThanItAnnouncesOrReceived) {
  struct Case {
    const char* what;
    Bytes frame;
    int length;
    bool ok;
  };
  Bytes good = FrameBuilder("[TEST1B]").U32(42).Build();
  Bytes shortBody = FrameBuilder("[TEST1B]").U16(42).Build();
  Bytes lyingLength = FrameBuilder("[TEST1B]").U16(42).Length(40).Build();
  Bytes tinyLength = FrameBuilder("[TEST1B]").U32(42).Length(5).Build();
  // Decode takes a buffer and does not look at the trailer, so the last row, cut right behind the
  // body, still succeeds. In the lying-length row two body bytes and seven trailer bytes follow
  // the header, so a check for four readable bytes alone would take part of the trailer for the
  // value.
  const Case cases[] = {
      {"sound", good, static_cast<int>(good.size()), true},
      {"body of two bytes", shortBody, static_cast<int>(shortBody.size()), false},
      // L claims more bytes than were received.
      {"length beyond the received bytes", lyingLength, static_cast<int>(lyingLength.size()), false},
      {"length below the header", tinyLength, static_cast<int>(tinyLength.size()), false},
      {"received bytes end in the body", good, 8 + 9 + 2, false},
      {"received bytes end in the header", good, 12, false},
      {"nothing received", good, 0, false},
      {"no trailer received", good, 8 + 13, true},
  };
  for (const Case& c : cases) {
    CKivoTEST1B message;
    EXPECT_EQ(message.Decode(c.frame.data(), c.length), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(message.GetValue(), 42u) << c.what;
    }
  }
}

TEST(KivoMessageBase, CursorNeverReadsPastItsEnd) {
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  // The array goes on for two bytes past the cursor's end, so an overrun would show as a wrong
  // value instead of passing unseen.
  CKivoCursor cursor(bytes, bytes + 3);
  EXPECT_EQ(cursor.ReadU16(), 0x0201);
  EXPECT_TRUE(cursor.Ok());
  EXPECT_EQ(cursor.ReadU16(), 0);  // only one byte left: reads nothing
  EXPECT_FALSE(cursor.Ok());
  // One byte is in fact left, but after a failed read nothing more is delivered. A decoder can
  // therefore read a whole row of fields and ask Ok once at the end.
  EXPECT_EQ(cursor.ReadU8(), 0);  // stays failed
  std::uint8_t out[2] = {9, 9};
  EXPECT_FALSE(cursor.ReadBytes(out, 1));
  EXPECT_EQ(out[0], 9);

  CKivoCursor exact(bytes, bytes + 5);
  std::uint8_t i24[3];
  exact.ReadI24(i24);
  // Three bytes, low one first.
  EXPECT_EQ(Int24ToInt(i24), 0x030201);
  EXPECT_EQ(exact.ReadU16(), 0x0504);
  EXPECT_TRUE(exact.Ok());
  EXPECT_EQ(exact.Remaining(), 0u);
  EXPECT_EQ(exact.ReadDouble(), 0.0);
  EXPECT_FALSE(exact.Ok());
}

TEST(KivoMessageBase, ParseHex4) {
  EXPECT_EQ(CKivoMessageBase::ParseHex4("31C3"), 0x31C3);
  EXPECT_EQ(CKivoMessageBase::ParseHex4("abcd"), 0xABCD);
  EXPECT_EQ(CKivoMessageBase::ParseHex4("FfFf"), 0xFFFF);
  EXPECT_EQ(CKivoMessageBase::ParseHex4("0000"), 0);
  // Minus one lies outside 0 to 0xFFFF, so a bad digit cannot be taken for a CRC.
  EXPECT_EQ(CKivoMessageBase::ParseHex4("12G4"), -1);
  EXPECT_EQ(CKivoMessageBase::ParseHex4("12 4"), -1);
}

// One row: the log's content, then the results of successive reads.
struct ReaderCase {
  const char* what;
  std::string log;
  int scanLimit;
  // A positive result is the size of the whole frame. As the rows show, -2 means the log ended
  // without a keyword, -3 the scan limit, -4 a bad length, -5 no asterisk, -6 a bad hex digit, -7
  // no CR LF and -8 a wrong CRC.
  std::vector<int> results;
};

std::string WithByte(std::string s, std::size_t at, char c) {
  s[at] = c;
  return s;
}

// The reads of a row go on in the same stream, so a result also tells where the call before it
// stopped. After a broken frame the next sound one is found, unless its first byte was already
// consumed.
TEST(LogReader, TableOfLogs) {
  const std::string a = Frame(1);
  const std::string b = Frame(2);
  const int n = static_cast<int>(a.size());
  const std::string other = FrameBuilder("[OTHER1B]").U32(9).BuildString();
  std::string lower = FrameBuilder("[TEST1B]").U32(0xFFFFFFFF).LowerCaseHex().BuildString();
  std::string corrupt = a;
  corrupt[8 + 9] ^= 0x01;  // a body byte changed after the CRC was made
  // The limit counts bytes that break the match, not bytes read. In "[TEST1" followed by a frame,
  // only the frame's "[" breaks it and at once starts a new match: limit 2 finds the frame, limit
  // 1 stops there.
  const ReaderCase cases[] = {
      {"empty log", "", -1, {-2, -2}},
      {"two frames back to back", a + b, -1, {n, n, -2}},
      {"noise between frames", "xx\r\n$GPGGA,1*00\r\n" + a + "\x00\xff[TE" + other + b + "tail", -1, {n, n, -2}},
      {"stray [ before the keyword", "[" + a, -1, {n, -2}},
      {"stray [[ before the keyword", "[[TES[" + a, -1, {n, -2}},
      {"lower-case hex digits", lower, -1, {static_cast<int>(lower.size()), -2}},
      {"wrong CRC then a sound frame", corrupt + b, -1, {-8, n, -2}},
      {"asterisk replaced", WithByte(a, 8 + 13, '#') + b, -1, {-5, n, -2}},
      {"hex digit replaced", WithByte(a, 8 + 14, 'G'), -1, {-6, -2}},
      // The byte read in place of LF is the next frame's "[": that frame is lost, as the reader
      // never moves back.
      {"LF alone", a.substr(0, a.size() - 2) + "\n" + b, -1, {-7, -2}},
      {"LF alone, noise after", a.substr(0, a.size() - 2) + "\n-" + b, -1, {-7, n, -2}},
      {"frame split at the end", a + b.substr(0, 8 + 9 + 2), -1, {n, -5, -2}},
      {"split inside the length", b.substr(0, 9), -1, {-4, -2}},
      {"split inside the CRC", b.substr(0, 8 + 13 + 3), -1, {-6, -2}},
      {"split before the line end", b.substr(0, b.size() - 1), -1, {-7, -2}},
      {"scan limit reached", "xyz" + a, 3, {-3, n}},
      {"scan limit not reached", "xy" + a, 3, {n}},
      {"keyword bytes are free", "[TEST1" + a, 2, {n}},
      {"the byte that breaks the match counts", "[TEST1" + a, 1, {-3}},
      {"scan limit 0", a, 0, {-3, -3}},
  };
  for (const ReaderCase& c : cases) {
    File f = FileWith(c.log);
    for (std::size_t i = 0; i < c.results.size(); ++i)
      EXPECT_EQ(ReadRaw(f.get(), c.scanLimit), c.results[i]) << c.what << ", read " << i;
  }
}

TEST(LogReader, LengthLimits) {
  auto withLength = [](int bodySize, std::uint16_t length) {
    return FrameBuilder("[TEST1B]").Zeros(static_cast<std::size_t>(bodySize)).Length(length).BuildString();
  };
  // The keyword has 8 characters: the largest frame that fits 2048 bytes has L = 2033.
  const std::string largest = withLength(2033 - 9, 2033);
  // Keyword 8, L 2033 and trailer 7 make 2048. Two limits apply together, L up to 2035 and the
  // frame up to 2048 bytes; with this keyword the second is reached first.
  ASSERT_EQ(largest.size(), 2048u);
  const struct {
    const char* what;
    std::string log;
    int result;
  } cases[] = {
      {"L = 1", withLength(0, 1), -4},
      {"L = 2036", withLength(0, 2036), -4},
      {"frame of exactly 2048 bytes", largest, 2048},
      {"one byte more", withLength(2034 - 9, 2034), -4},
      {"L = 2 (no header)", FrameBuilder("[TEST1B]").Length(2).BuildString().substr(0, 10) + "*6662\r\n", 17},
  };
  for (const auto& c : cases) {
    File f = FileWith(c.log);
    EXPECT_EQ(ReadRaw(f.get()), c.result) << c.what;
  }
  // With a 2-character keyword, L may reach 2035.
  File f = FileWith(FrameBuilder("[]").Zeros(2035 - 9).BuildString());
  EXPECT_EQ(ReadRaw(f.get(), -1, "[]"), 2044);
}

TEST(LogReader, KeywordOfMoreThan20CharactersReadsNothing) {
  File f = FileWith(Frame(1));
  // 19 letters and two brackets make 21 characters. Position 0 afterwards shows that the call is
  // turned down before it touches the stream.
  EXPECT_EQ(ReadRaw(f.get(), -1, "[ABCDEFGHIJKLMNOPQRS]"), -1);
  EXPECT_EQ(std::ftell(f.get()), 0);
  EXPECT_EQ(ReadRaw(f.get(), -1, "[ABCDEFGHIJKLMNOPQR]"), -2);  // 20 characters are allowed
}

TEST(LogReader, ReadFromFileDecodesOrReportsTheRefusedFrame) {
  const std::string refused = Frame(5, 4);
  File f = FileWith(Frame(7) + refused + Frame(8));
  CKivoTEST1B message;
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), 0);
  EXPECT_EQ(message.GetValue(), 7u);
  EXPECT_EQ(message.GetWeek(), 2000);
  EXPECT_EQ(message.GetTimeOfWeekMs(), 123456u);
  EXPECT_EQ(message.GetTimeQuality(), 3);
  // ReadFromFile returns 0 for a decoded message but the frame's size for a sound frame that
  // Decode refuses, here for version 4. A caller can thus tell it from the negative reader results
  // and simply read on.
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), static_cast<int>(refused.size()));
  EXPECT_EQ(message.GetVersion(), 4);  // the refused frame's header
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), 0);
  EXPECT_EQ(message.GetValue(), 8u);
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), -2);
  EXPECT_FALSE(message.IsReadError());
}

TEST(LogReader, TellsAReadErrorFromTheEndOfTheLog) {
  // Reading a directory through a stream fails with EISDIR: a real read error, not an end.
  std::FILE* dir = std::fopen(std::filesystem::temp_directory_path().c_str(), "rb");
  ASSERT_NE(dir, nullptr);
  CKivoTEST1B message;
  EXPECT_EQ(message.ReadFromFile(dir, -1), -2);
  EXPECT_TRUE(message.IsReadError());
  EXPECT_EQ(message.GetReadError(), EISDIR);
  std::fclose(dir);

  // The same object has just seen a real error; a log that merely ends must clear it, both inside
  // a frame and at the keyword search.
  File f = FileWith(Frame(1).substr(0, 12));
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), -5);
  EXPECT_FALSE(message.IsReadError());
  EXPECT_EQ(message.ReadFromFile(f.get(), -1), -2);
  EXPECT_FALSE(message.IsReadError());
}


// One rule for a refused message: the header fields come from it, the decoded fields stay as the
// last accepted message left them. PVT1B alone resets its fields.
template <typename Message>
bool DecodeBytes(Message& m, const Bytes& frame) {
  return m.Decode(frame.data(), static_cast<int>(frame.size()));
}

template <typename Message>
void ExpectRefusedVersion1KeepsTheFullLayout(const char* keyword) {
  SCOPED_TRACE(keyword);
  Message m;
  // Version 1 would make the object compact for good; a refused one must not.
  EXPECT_FALSE(DecodeBytes(m, FrameBuilder(keyword).Version(1).Week(2100).Zeros(3).Build()));
  EXPECT_FALSE(m.IsCompact());
  EXPECT_EQ(m.GetWeek(), 2100);
  EXPECT_EQ(m.GetVersion(), 1);
}

TEST(KivoMessageBase, RefusedMessageKeepsTheDecodedFields) {
  ExpectRefusedVersion1KeepsTheFullLayout<CKivoCODENAVSTATUS1B>("[CODENAVSTATUS1B]");
  ExpectRefusedVersion1KeepsTheFullLayout<CKivoPHASENAVSTATUS1B>("[PHASENAVSTATUS1B]");
  ExpectRefusedVersion1KeepsTheFullLayout<CKivoRTKSTATUS1B>("[RTKSTATUS1B]");
  ExpectRefusedVersion1KeepsTheFullLayout<CKivoRTKSTATUS2B>("[RTKSTATUS2B]");

  CKivoCVSATLIST1B list;
  ASSERT_TRUE(DecodeBytes(list, FrameBuilder("[CVSATLIST1B]").U8(1).U16(601).Double(-100.5).U8(30).U8(0x10).Build()));
  // Three blocks of 12 bytes are announced and only 30 bytes follow.
  EXPECT_FALSE(DecodeBytes(list, FrameBuilder("[CVSATLIST1B]").U8(3).Zeros(30).Build()));
  EXPECT_EQ(list.GetSatBlockCount(), 1);
  EXPECT_EQ(list.GetSatBlock(0)->GetSatId(), 601);

  CKivoNAVCONFIG1B config;
  Bytes good = FrameBuilder("[NAVCONFIG1B]").U8(1).Zeros(200).Build();
  ASSERT_TRUE(DecodeBytes(config, good));
  // Nav mode count 200 with four bytes each: far more than the body holds.
  EXPECT_FALSE(DecodeBytes(config, FrameBuilder("[NAVCONFIG1B]").U8(0).Zeros(23).U8(200).Zeros(40).Build()));
  // The refused body starts with 0 where the accepted one had 1, so a field written early would
  // show here.
  EXPECT_EQ(config.Getmode_2D(), 1);

  CKivoPVT1B pvt;
  ASSERT_TRUE(DecodeBytes(pvt, FrameBuilder("[PVT1B]").U8(1).U8(0).Double(45.5).Zeros(91 - 10).Build()));
  ASSERT_EQ(pvt.GetLatitude(), 45.5);
  // The body has 30 of 91 bytes. Latitude must read neither 46.5 nor the earlier 45.5 but zero, so
  // that no old position is shown under the new week.
  EXPECT_FALSE(DecodeBytes(pvt, FrameBuilder("[PVT1B]").Week(2222).U8(1).U8(0).Double(46.5).Zeros(20).Build()));
  EXPECT_EQ(pvt.GetWeek(), 2222);
  EXPECT_EQ(pvt.GetLatitude(), 0.0);
  EXPECT_EQ(pvt.GetNavStatus(), 0);
}

TEST(LogReader, OnlyMinusOneMeansNoLimit) {
  const std::string a = Frame(1);
  // Other negative limits act as a limit already used up: the call ends before the first byte
  // instead of scanning without bound.
  for (int limit : {-2, -1000, INT_MIN}) {
    File f = FileWith(a);
    EXPECT_EQ(ReadRaw(f.get(), limit), KIVO_READ_SCAN_LIMIT) << limit;
    EXPECT_EQ(std::ftell(f.get()), 0) << limit;  // nothing read
  }
  File f = FileWith("xyz" + a);
  EXPECT_EQ(ReadRaw(f.get(), -1), static_cast<int>(a.size()));
}

}  // namespace

namespace {

// The reader's rules told byte by byte over a string: the result and the bytes consumed.
struct Reference {
  int result;
  std::size_t consumed;
};
// Starts at offset at, and must be given the consumed value of the call before it to follow a
// stream. It is kept simple on purpose, one byte at a time, since it is the yardstick for the
// buffered reader.
Reference ReadByRule(const std::string& log, std::size_t at, const std::string& key, int scanLimit) {
  std::size_t matched = 0;
  long long mismatches = 0;
  std::size_t p = at;
  // The limit is tested before the end of the log, so a search whose last allowed mismatch is also
  // the last byte reports the scan limit.
  while (matched < key.size() && (scanLimit == -1 || mismatches < scanLimit)) {
    if (p == log.size()) return {KIVO_READ_NO_KEYWORD, p};
    const char c = log[p++];
    if (c == key[matched]) {
      ++matched;
    } else {
      ++mismatches;
      // A broken match goes back to one matched byte at most. With the keyword "[[T]" the text
      // "[[[T]" is therefore not found: the third "[" counts as the first character again, and "T"
      // then fails against the second.
      matched = c == key[0] ? 1 : 0;
    }
  }
  if (matched < key.size()) return {KIVO_READ_SCAN_LIMIT, p};
  auto need = [&](std::size_t n) { return log.size() - p >= n; };
  // When a piece comes short, what is left of the log counts as consumed, like a stream read that
  // runs into the end.
  if (!need(2)) return {KIVO_READ_BAD_LENGTH, log.size()};
  const int length = static_cast<unsigned char>(log[p]) | (static_cast<unsigned char>(log[p + 1]) << 8);
  p += 2;
  if (length < 2 || length > 2035 || static_cast<int>(key.size()) + length + 7 > 2048) return {KIVO_READ_BAD_LENGTH, p};
  // The rest of the covered bytes and the asterisk are wanted as one piece, so a log ending
  // anywhere in them gives the same result.
  if (!need(static_cast<std::size_t>(length - 2) + 1)) return {KIVO_READ_NO_ASTERISK, log.size()};
  p += static_cast<std::size_t>(length - 2);
  if (log[p++] != '*') return {KIVO_READ_NO_ASTERISK, p};
  if (!need(4)) return {KIVO_READ_BAD_HEX, log.size()};
  const int crc = CKivoMessageBase::ParseHex4(log.data() + p);
  p += 4;
  // All four digits are consumed before they are judged, and the next search begins behind them.
  if (crc < 0) return {KIVO_READ_BAD_HEX, p};
  if (!need(2)) return {KIVO_READ_NO_LINE_END, log.size()};
  p += 2;
  if (log[p - 2] != '\r' || log[p - 1] != '\n') return {KIVO_READ_NO_LINE_END, p};
  // Steps back over the seven trailer bytes and the L covered ones to the length field: for a
  // 28-byte frame at the start of the log, 28 - 7 - 13 = 8.
  const auto* covered = reinterpret_cast<const std::uint8_t*>(log.data() + p - 7 - length);
  // Checked last, so a frame with a bad line end reports that even if its CRC is wrong too.
  if (ComputeCrc16(covered, static_cast<std::size_t>(length)) != crc) return {KIVO_READ_BAD_CRC, p};
  return {static_cast<int>(key.size()) + length + 7, p};
}

}  // namespace

// The search runs over whatever the stream holds read ahead: a keyword, a frame or a scan limit
// that falls across the end of the stream's buffer must read as it would byte by byte, and the
// stream must stand right behind the last byte looked at, for callers that read on themselves.
TEST(LogReader, StreamBufferBoundariesChangeNothing) {
  const std::string a = Frame(1);
  const std::string b = Frame(2);
  std::string corrupt = a;
  corrupt[8 + 9] ^= 0x01;
  // Two rows hold the same log with limits 3 and 4. With 3 the first call stops behind "xyz" and
  // the second finds the frame. With 4 the fourth mismatch is the frame's own "[", which is
  // consumed, so that frame is lost.
  const struct {
    std::string log;
    int scanLimit;
  } logs[] = {
      {"xx[TE[TEST1" + a + "\x00\xff[[" + b + "[TEST1B", -1},
      {"xyz[TEST1" + a + "[T[" + b, 3},
      {"xyz[TEST1" + a + "[T[" + b, 4},
      {std::string(50, '[') + a + std::string(30, 'q') + b, 20},
      {corrupt + WithByte(a, 8 + 13, '#') + a.substr(0, a.size() - 2) + "\n-" + b + b.substr(0, 12), -1},
      {"[TEST1B]" + b, 5},
  };
  for (const auto& l : logs) {
    // The sizes lie around the eight-byte keyword and below the 28-byte frame, so that buffer ends
    // fall at different places inside both; 4096 holds a whole log.
    for (int bufferSize : {1, 2, 3, 7, 8, 9, 16, 17, 31, 64, 4096}) {
      SCOPED_TRACE(testing::Message() << "limit " << l.scanLimit << ", buffer " << bufferSize);
      File f = FileWith(l.log);
      std::vector<char> streamBuffer(static_cast<std::size_t>(bufferSize));
      ASSERT_EQ(std::setvbuf(f.get(), streamBuffer.data(), _IOFBF, streamBuffer.size()), 0);
      std::size_t at = 0;
      for (int call = 0; call < 12; ++call) {
        const Reference expected = ReadByRule(l.log, at, "[TEST1B]", l.scanLimit);
        ASSERT_EQ(ReadRaw(f.get(), l.scanLimit), expected.result) << "call " << call;
        // The result alone would not show bytes the reader took ahead and failed to leave for the
        // next caller.
        ASSERT_EQ(std::ftell(f.get()), static_cast<long>(expected.consumed)) << "call " << call;
        at = expected.consumed;
        if (expected.result == KIVO_READ_NO_KEYWORD) break;
      }
    }
  }
}

// Random logs of sound and broken frames, look-alike names (same length, first and last byte),
// keyword pieces and noise, read through stream buffers small and large: every result and every
// stream position as the byte-by-byte rule gives them. A keyword whose first byte recurs in it
// cannot be skipped to and takes the byte-by-byte road throughout.
TEST(LogReader, RandomLogsReadAsTheByteRuleReadsThem) {
  for (const std::string keyword : {"[TEST1B]", "[[T]"}) {
    // A fixed seed: the same log on each run, so a failing call number can be found again.
    std::mt19937 random(99);
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto frame = [&] {
      FrameBuilder builder(keyword);
      builder.Week(static_cast<std::uint16_t>(random()));
      // One frame in eight gets 1800 to 1999 body bytes, the others fewer than 300. Even the
      // longest, at most 2023 bytes in all, stays below 2048, so these frames are sound.
      for (std::size_t i = pick(8) == 0 ? 1800 + pick(200) : pick(300); i > 0; --i)
        builder.U8(static_cast<std::uint8_t>(random()));
      return builder.BuildString();
    };
    std::string log;
    while (log.size() < 60000) {
      std::string piece;
      switch (pick(10)) {
        case 0: case 1: case 2: piece = frame(); break;
        case 3: {  // one byte of a sound frame changed: its length, body, "*", CRC digits or line end
          piece = frame();
          // The value XORed in is 1 to 255 and never 0, so the byte does change. The keyword is
          // left alone, so the reader finds the frame and meets the damage inside it.
          piece[keyword.size() + pick(piece.size() - keyword.size())] ^= static_cast<char>(1 + pick(255));
          break;
        }
        case 4: piece = frame().substr(0, keyword.size() + pick(40)); break;  // cut short
        case 5: piece = keyword.substr(0, 1 + pick(keyword.size())); break;
        case 6: {  // a name that agrees with the keyword in length, first and last byte
          piece = keyword;
          // Changes a character between the first and the last. The rest of a sound frame follows,
          // so a reader that compared only the ends would accept it.
          piece[1 + pick(keyword.size() - 2)] = 'X';
          piece += frame().substr(keyword.size());
          break;
        }
        default:
          for (std::size_t i = pick(400); i > 0; --i) {
            const char bytes[] = {'[', ']', 'T', '*', '\r', '\n'};
            // About a quarter of the noise is drawn from bytes that mean something in a frame,
            // which makes false starts frequent.
            piece += pick(4) == 0 ? bytes[pick(6)] : static_cast<char>(random());
          }
          break;
      }
      log += piece;
    }
    for (int scanLimit : {-1, 50}) {
      // 97 bytes is less than many of the frames, 4096 holds some of them whole, and 65536 is more
      // than the entire log.
      for (int bufferSize : {97, 4096, 65536}) {
        SCOPED_TRACE(testing::Message() << keyword << ", limit " << scanLimit << ", buffer " << bufferSize);
        File f = FileWith(log);
        std::vector<char> streamBuffer(static_cast<std::size_t>(bufferSize));
        ASSERT_EQ(std::setvbuf(f.get(), streamBuffer.data(), _IOFBF, streamBuffer.size()), 0);
        std::size_t at = 0;
        int frames = 0;
        for (int call = 0;; ++call) {
          const Reference expected = ReadByRule(log, at, keyword, scanLimit);
          ASSERT_EQ(ReadRaw(f.get(), scanLimit, keyword.c_str()), expected.result) << "call " << call;
          ASSERT_EQ(std::ftell(f.get()), static_cast<long>(expected.consumed)) << "call " << call;
          at = expected.consumed;
          frames += expected.result > 0;
          if (expected.result == KIVO_READ_NO_KEYWORD) break;
        }
        // Keeps the test from passing on agreement about failures alone.
        EXPECT_GT(frames, 30);
      }
    }
  }
}

// Callers may read and seek the same stream between two frames.
TEST(LogReader, CallersMayReadAndSeekBetweenFrames) {
  const std::string a = Frame(1);
  const std::string b = Frame(2);
  File f = FileWith(a + "tail:" + b + "noise" + a);
  ASSERT_EQ(ReadRaw(f.get()), static_cast<int>(a.size()));
  char tail[6] = {};
  ASSERT_EQ(std::fread(tail, 1, 5, f.get()), 5u);
  EXPECT_STREQ(tail, "tail:");
  ASSERT_EQ(ReadRaw(f.get()), static_cast<int>(b.size()));
  EXPECT_EQ(std::ftell(f.get()), static_cast<long>(a.size() + 5 + b.size()));
  ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
  // The frame right at the start needs no mismatches, so even a limit of 2 finds it; bytes held
  // from before the seek would give something else.
  EXPECT_EQ(ReadRaw(f.get(), 2), static_cast<int>(a.size()));
  EXPECT_EQ(ReadRaw(f.get(), 5), KIVO_READ_SCAN_LIMIT);  // "tail:" breaks the match five times
  EXPECT_EQ(std::ftell(f.get()), static_cast<long>(a.size() + 5));
  EXPECT_EQ(std::fgetc(f.get()), '[');
}

// A pipe cannot seek: the reader still finds its frames and leaves the rest to the caller.
TEST(LogReader, ReadsAPipe) {
  const std::string a = Frame(1);
  const std::string log = "noise" + a + "[TE" + a + "rest";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The write comes before any read, which works because these 68 bytes fit into the pipe. The
  // writing end is then closed, or the last read would wait for more instead of seeing the end.
  ASSERT_EQ(::write(fds[1], log.data(), log.size()), static_cast<ssize_t>(log.size()));
  ::close(fds[1]);
  File f(::fdopen(fds[0], "rb"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadRaw(f.get()), static_cast<int>(a.size()));
  EXPECT_EQ(ReadRaw(f.get()), static_cast<int>(a.size()));
  char rest[5] = {};
  // The four bytes behind the second frame must still be in the stream: with no way to seek back,
  // bytes taken too far would be lost to the caller.
  EXPECT_EQ(std::fread(rest, 1, 4, f.get()), 4u);
  EXPECT_STREQ(rest, "rest");
  EXPECT_EQ(ReadRaw(f.get()), KIVO_READ_NO_KEYWORD);
}

// The log opener hands the reader a stream with a large buffer; the frames read as from any
// stream.
TEST(LogReader, LogFileOpensWithItsOwnBuffer) {
  TempDir dir;
  std::string log;
  for (std::uint32_t i = 0; i < 3000; ++i) log += "noise" + Frame(i);  // far beyond one buffer
  CKivoLogFile file(OpenRegularFile(dir.WriteFile("LOG.DAT", log).string()).file);
  ASSERT_NE(file.Get(), nullptr);
  CKivoTEST1B message;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    // "noise" breaks the match five times, so 6 is the smallest limit that gets through to the
    // frame. It also catches a reader that loses its place: a skipped frame would exceed the
    // limit.
    ASSERT_EQ(message.ReadFromFile(file.Get(), 6), 0) << i;
    ASSERT_EQ(message.GetValue(), i);
  }
  EXPECT_EQ(message.ReadFromFile(file.Get(), -1), KIVO_READ_NO_KEYWORD);
  EXPECT_FALSE(message.IsReadError());

  // A file that cannot be opened gives an object whose stream is null, which callers can test
  // before reading.
  CKivoLogFile missing(OpenRegularFile(dir.File("NONE.DAT").string()).file);
  EXPECT_EQ(missing.Get(), nullptr);
}
