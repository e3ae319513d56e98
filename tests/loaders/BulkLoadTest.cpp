/*
 * Drives the bulk upload, its frame builders and reply decoder, the checksum, the built-in geoid
 * table and the height-map reader without a receiver or a real clock. A fake host records what the
 * upload sends, logs and asks of its timer, while the tests play the receiver by delivering
 * replies and by calling the timer handler themselves. An upload goes from Setup through numbered
 * Data frames to Data_End, and moves on only when the reply it waits for arrives. Sent frames are
 * then taken apart at fixed offsets to check their content and checksum.
 */
#include "loaders/protocol/BulkLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "loaders/protocol/GeoidTable.h"
#include "loaders/protocol/HeightMap.h"
#include "messages/ByteCodec.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimBulkLoad.h"

namespace {

// This program's own folder for the files it writes: two runs side by side (two build trees'
// tests at once) never share a file.
std::string InFolder(const std::string& name) {
  // Created at the first call and kept until the program ends, so a path built twice from one name
  // is the same path; the expected error texts below depend on that.
  static const TempDir folder;
  return (folder.Path() / name).string();
}

// Starts from all ones and leaves out the closing inversion of the usual CRC-32, so the result is
// the complement of the common value.
std::uint32_t Jamcrc(const std::string& bytes) {
  return UpdateCrc32(0xFFFFFFFF, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Records what the upload asks of its dialog.
struct FakeHost : IBulkUploadHost {
  std::vector<std::vector<std::uint8_t>> sent;
  std::vector<std::string> log;
  std::string status;
  int progress = -1;
  bool timerRunning = false;
  int timerMs = 0;
  bool complete = false;

  void SendBinary(const std::vector<std::uint8_t>& frame) override { sent.push_back(frame); }
  void StartReplyTimer(int ms) override {
    timerRunning = true;
    timerMs = ms;
  }
  void StopReplyTimer() override { timerRunning = false; }
  void AppendLog(const std::string& text) override { log.push_back(text); }
  void SetStatus(const std::string& text) override { status = text; }
  void SetProgress(int percent) override { progress = percent; }
  void UploadComplete() override { complete = true; }
  // Matches a whole log entry, not a part of one, so tests must give the text in full.
  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
};

// Builds an acknowledgement as the receiver would send it, name included. The two length bytes
// stay 0, and the upload takes the reply all the same. Only a Data acknowledgement carries a frame
// number, four bytes with the low one first.
std::vector<std::uint8_t> Ack(std::uint8_t subId, std::uint8_t dataId, std::uint32_t frame = 0) {
  std::vector<std::uint8_t> r{'[', 'L', 'O', 'A', 'D', 'B', 'U', 'L', 'K', 'B', ']', 0, 0, BULK_ACK, subId, dataId};
  if (subId == BULK_DATA)
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(frame >> (8 * i)));
  return r;
}

// The name is passed by itself and also stands at the start of the bytes, so the reply's fields
// begin at offset 11.
void Deliver(CBulkUpload& upload, const std::vector<std::uint8_t>& reply) {
  upload.OnReply("[LOADBULKB]", reply.data(), reply.size());
}

// Gives a map with one height everywhere, in whole centimetres cut toward zero. In the upload it
// takes 40 bytes of header and 2 bytes for each height: 10 x 10 points make 40 + 200 = 240 bytes.
SBulkContent UserMap(int rows, int columns, float height = 1.234f) {
  SBulkContent content;
  content.nDataId = BULK_USER_HEIGHT_MAP;
  content.nRows = rows;
  content.nColumns = columns;
  content.adHeader[0] = 40.0;
  content.adHeader[1] = -105.0;
  content.adHeader[2] = 0.5;
  content.adHeader[3] = 0.25;
  content.heights.assign(static_cast<std::size_t>(rows * columns), static_cast<std::int16_t>(std::trunc(height * 100.0)));
  return content;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::uint8_t* p = bytes.data() + at;
  return ReadU32(p);
}

// Takes off what surrounds the content: 11 bytes of name, 2 of length, 4 for command, data set and
// frame number, and 7 of trailer. Content therefore starts at offset 17.
std::size_t DataContentSize(const std::vector<std::uint8_t>& frame) { return frame.size() - 11 - 2 - 4 - 7; }

// A height-map file: header, then the heights given (or fewer/more than rows x columns).
std::string WriteHeightMap(const std::string& name, std::int32_t rows, std::int32_t columns, std::int32_t kind,
                           const std::vector<float>& heights, double latSpacing = 0.5, double lonSpacing = 0.5,
                           std::size_t headerBytes = 44) {
  const std::string path = InFolder(name);
  // The header is 44 bytes: four doubles (32) and three 32-bit integers (12). The heights follow
  // as 4-byte floats, and their number is free to disagree with rows x columns.
  std::vector<std::uint8_t> bytes(44 + 4 * heights.size());
  std::uint8_t* p = bytes.data();
  for (const double v : {30.0, -100.0, latSpacing, lonSpacing}) p = WriteDouble(p, v);
  p = WriteI32(p, rows);
  p = WriteI32(p, columns);
  p = WriteI32(p, kind);
  for (const float h : heights) p = WriteFloat(p, h);
  // Cuts the whole file, heights included, to fewer bytes than a header; 0 gives an empty file.
  if (headerBytes < 44) bytes.resize(headerBytes);
  // The stream is a temporary, closed at the end of this statement, so the file is complete when
  // its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path;
}

}  // namespace

TEST(Crc32, JamcrcMatchesKnownVectors) {
  // Expected values: Python's binascii.crc32(data) ^ 0xFFFFFFFF.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The last text begins with a zero byte and so needs its length given; as a plain literal it
  // would end before its first character. Its two bytes are 123 with the high byte first.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 0xFFFFFFFF},
      {"123456789", 0x340BC6D9},
      {all, 0xD6FA738C},
      {"The quick brown fox jumps over the lazy dog", 0xBEB05CC6},
      {std::string("\x00\x7B", 2), 0x79F145B4},
  };
  for (const auto& [data, crc] : cases) EXPECT_EQ(Jamcrc(data), crc) << data.size();
  // Running in pieces gives the same value.
  const std::string text = "123456789";
  // The first call's result is passed on as the starting value of the second; this works because
  // no inversion is applied in between.
  const std::uint32_t half = UpdateCrc32(0xFFFFFFFF, reinterpret_cast<const std::uint8_t*>(text.data()), 4);
  EXPECT_EQ(UpdateCrc32(half, reinterpret_cast<const std::uint8_t*>(text.data()) + 4, 5), 0x340BC6D9u);
}

TEST(BulkFrames, LayoutsByteForByte) {
  const std::vector<std::uint8_t> setup = BuildBulkSetupFrame(BULK_BUILT_IN_GEOID, 519, 518400);
  ASSERT_EQ(setup.size(), 108u);
  EXPECT_EQ(std::string(setup.begin(), setup.begin() + 11), "[LOADBULKB]");
  // Length 90, command 1, data set 0, then 519 frames as 07 02 and the first half of the total.
  // 518400 is 0x0007E900, sent as 00 E9 07 00, so its last two bytes are those at 19 and 20.
  EXPECT_EQ(std::vector<std::uint8_t>(setup.begin() + 11, setup.begin() + 19),
            (std::vector<std::uint8_t>{90, 0, 1, 0, 0x07, 0x02, 0x00, 0xE9}));
  EXPECT_EQ(setup[19], 0x07);
  EXPECT_EQ(setup[20], 0x00);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&setup[21])), "GGM02B");
  // The version text the receiver checks (it refuses any other with "Version string mismatch").
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&setup[37])), "VERSION 1 GGM02C 2008/2/19");
  // The CRC covers the same 90 bytes that the length field counts: all between the name and the
  // trailer.
  EXPECT_EQ(std::string(setup.end() - 7, setup.end()),
            FormatString("*%04x\r\n", ComputeCrc16(setup.data() + 11, 90)));

  const std::vector<std::uint8_t> user = BuildBulkSetupFrame(BULK_USER_HEIGHT_MAP, 1, 240);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&user[21])), "GEOID99");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&user[37])), "User-Defined");

  const std::vector<std::uint8_t> data = BuildBulkDataFrame(BULK_USER_HEIGHT_MAP, 0x0102, {0xAA, 0xBB});
  // The length, 8, counts itself, command 2, data set 1, the frame number 0x0102 with its low byte
  // first, and the two content bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 11, data.end() - 7),
            (std::vector<std::uint8_t>{8, 0, 2, 1, 0x02, 0x01, 0xAA, 0xBB}));

  const std::vector<std::uint8_t> end = BuildBulkEndFrame(BULK_BUILT_IN_GEOID, 0x11223344);
  ASSERT_EQ(end.size(), 26u);
  // The checksum fills the four bytes after command and data set, at offset 15 of the whole frame;
  // later tests read it there.
  EXPECT_EQ(std::vector<std::uint8_t>(end.begin() + 11, end.end() - 7),
            (std::vector<std::uint8_t>{8, 0, 3, 0, 0x44, 0x33, 0x22, 0x11}));
}

TEST(BulkReplies, FieldsAreReadWithinThePacket) {
  // The decoder is given the packet without its name, from the length field on. After the data set
  // come the error type, 1, and the last valid frame, 5, in four bytes.
  const std::vector<std::uint8_t> nak = {0, 0, BULK_NAK, BULK_DATA, 1, 1, 0x05, 0, 0, 0};
  SBulkReply reply;
  ASSERT_TRUE(DecodeBulkReply(nak.data(), nak.size(), reply));
  EXPECT_EQ(reply.nErrorType, 1);
  EXPECT_TRUE(reply.bHasLastValid);
  EXPECT_EQ(reply.nLastValidFrame, 5u);
  // With even one byte missing from the last valid frame, the whole reply is refused.
  for (std::size_t size = 0; size < nak.size(); ++size) EXPECT_FALSE(DecodeBulkReply(nak.data(), size, reply)) << size;
  EXPECT_EQ(BulkNakText(6), "NAK: CRC failed");
  EXPECT_EQ(BulkNakText(11), "NAK: State transition error");
  EXPECT_EQ(BulkNakText(12), "NAK: Unknown error_type 12");
}

TEST(BuiltInTable, SizesRangeAndConstant) {
  const SBulkContent content = BuiltInGeoidContent();
  // The table goes out without a map header: 518400 bytes fill 518 frames of 1000 and leave 400
  // for the 519th.
  EXPECT_EQ(content.TotalBytes(), 518400u);
  EXPECT_EQ(content.FrameCount(), 519u);
  std::string bigEndian;
  std::int16_t low = 0, high = 0;
  for (const std::int16_t h : content.heights) {
    // The checksum runs over the heights high byte first, although the frames carry them low byte
    // first. The cast to unsigned keeps the shift free of the sign.
    bigEndian += static_cast<char>(static_cast<std::uint16_t>(h) >> 8);
    bigEndian += static_cast<char>(h & 0xFF);
    low = std::min(low, h);
    high = std::max(high, h);
  }
  EXPECT_EQ(Jamcrc(bigEndian), kGeoidTableCrc32);
  // EGM96 spans about -107 m to +85 m, close to the -106.5 m to +86.4 m the receiver's table spans.
  EXPECT_GT(low, -10900);
  EXPECT_LT(low, -10400);
  EXPECT_GT(high, 8300);
  EXPECT_LT(high, 8800);
  // Row 0 is the south pole: the same height all round; the height near Greenwich at the equator
  // (row 180, column 0) is EGM96's +17 m there.
  for (int c = 1; c < kGeoidTableColumns; ++c) EXPECT_EQ(ggm02_cm[c], ggm02_cm[0]);
  EXPECT_NEAR(ggm02_cm[180 * kGeoidTableColumns] / 100.0, 17.0, 1.0);

  FakeHost host;
  CBulkUpload upload(host, content);
  upload.Start();
  Deliver(upload, Ack(BULK_SETUP, 0));
  for (std::uint32_t n = 1; n <= 519; ++n) Deliver(upload, Ack(BULK_DATA, 0, n));
  // One Setup, 519 Data frames and one Data_End. Data frame n sits at index n because nothing was
  // resent, so index 519 is the last one, with 400 bytes.
  ASSERT_EQ(host.sent.size(), 521u);
  EXPECT_EQ(DataContentSize(host.sent[519]), 400u);
  const std::vector<std::uint8_t>& end = host.sent.back();
  EXPECT_EQ(U32At(end, 15), kGeoidTableCrc32);
}

TEST(BulkUpload, UserMapFramesAndChecksum) {
  struct Case {
    int rows, columns;
    std::uint32_t total, frames;
    std::size_t firstContent;
  };
  // The sizes sit around the 1000-byte frame: 240 bytes are less than one frame, 20 x 24 points
  // give 40 + 960 and fill one exactly, and 500 x 524 points give 524040 bytes, or 524 full frames
  // and one of 40.
  const Case cases[] = {{10, 10, 240, 1, 240}, {20, 24, 1000, 1, 1000}, {500, 524, 524040, 525, 1000}};
  for (const Case& c : cases) {
    FakeHost host;
    CBulkUpload upload(host, UserMap(c.rows, c.columns));
    upload.Start();
    ASSERT_EQ(host.sent.size(), 1u);
    // Four bytes are read at the frame count, which has only two; the mask drops the start of the
    // total that follows it.
    EXPECT_EQ(U32At(host.sent[0], 15) & 0xFFFF, c.frames);
    Deliver(upload, Ack(BULK_SETUP, 1));
    EXPECT_EQ(DataContentSize(host.sent[1]), c.firstContent);
    for (std::uint32_t n = 1; n <= c.frames; ++n) Deliver(upload, Ack(BULK_DATA, 1, n));
    ASSERT_EQ(host.sent.size(), c.frames + 2);
    std::string content;
    // Joins the content of the Data frames, without their headers and trailers, into the byte
    // stream that the receiver would put together.
    for (std::size_t i = 1; i <= c.frames; ++i) content.append(host.sent[i].begin() + 17, host.sent[i].end() - 7);
    EXPECT_EQ(content.size(), c.total);
    // The checksum the receiver computes over the values high byte first.
    EXPECT_EQ(U32At(host.sent.back(), 15), CSimBulkLoad::ContentCrc(1, content));
    Deliver(upload, Ack(BULK_DATA_END, 1));
    EXPECT_TRUE(host.complete);
    EXPECT_EQ(host.progress, 100);
    EXPECT_FALSE(host.timerRunning);
  }
}

TEST(BulkUpload, HeightOf1234MillimetresIsSentAs123) {
  FakeHost host;
  CBulkUpload upload(host, UserMap(1, 1, 1.234f));
  upload.Start();
  Deliver(upload, Ack(BULK_SETUP, 1));
  const std::vector<std::uint8_t>& data = host.sent[1];
  // The first height follows the 40-byte map header. 1.234 m is 123.4 cm, cut to 123, which is
  // 0x7B, sent low byte first.
  EXPECT_EQ(data[17 + 40], 0x7B);
  EXPECT_EQ(data[17 + 41], 0x00);
}

TEST(BulkUpload, SilentReceiverGetsThreeResendsThenFails) {
  FakeHost host;
  CBulkUpload upload(host, UserMap(10, 10));
  upload.Start();
  EXPECT_EQ(host.timerMs, 8000);
  Deliver(upload, Ack(BULK_SETUP, 1));
  // This has to be a copy: further sends grow the vector and could leave a reference to its
  // element dangling.
  const std::vector<std::uint8_t> first = host.sent[1];
  for (int i = 0; i < 3; ++i) {
    upload.OnReplyTimer();
    EXPECT_EQ(host.sent.back(), first);
  }
  // Setup, frame 1 and its three resends. The fourth time-out sends nothing more and fails the
  // upload.
  EXPECT_EQ(host.sent.size(), 5u);
  upload.OnReplyTimer();
  EXPECT_EQ(host.sent.size(), 5u);
  EXPECT_TRUE(host.Logged("Undefined Error from receiver"));
  EXPECT_EQ(upload.State(), CBulkUpload::EState::Failed);
  EXPECT_FALSE(host.timerRunning);

  FakeHost setupHost;
  CBulkUpload setupUpload(setupHost, UserMap(10, 10));
  setupUpload.Start();
  // For Setup the first time-out already reports the missing answer; resends are for Data frames.
  setupUpload.OnReplyTimer();
  EXPECT_TRUE(setupHost.Logged("Error: No response from receiver to setup command"));
}

TEST(BulkUpload, OnlyTheFrameInFlightIsAcknowledged) {
  FakeHost host;
  // 40 + 2 x 1600 = 3240 bytes, so three full frames and one of 240.
  CBulkUpload upload(host, UserMap(40, 40));  // 3240 bytes: 4 frames
  upload.Start();
  Deliver(upload, Ack(BULK_SETUP, 1));
  upload.OnReplyTimer();  // frame 1 resent
  Deliver(upload, Ack(BULK_DATA, 1, 1));
  EXPECT_EQ(upload.FrameNumber(), 2);
  // The late acknowledgement of frame 1's resend must not move frame 2 on.
  Deliver(upload, Ack(BULK_DATA, 1, 1));
  EXPECT_EQ(upload.FrameNumber(), 2);
  EXPECT_TRUE(host.timerRunning);
  // Nor a second Setup acknowledgement.
  Deliver(upload, Ack(BULK_SETUP, 1));
  EXPECT_EQ(upload.FrameNumber(), 2);
  Deliver(upload, Ack(BULK_DATA, 1, 2));
  EXPECT_EQ(upload.FrameNumber(), 3);
  // Two of the four frames are acknowledged, hence 50 percent.
  EXPECT_EQ(host.progress, 50);
}

TEST(BulkUpload, TheReceiverNumbersItsAcknowledgementsAsItLikes) {
  // Counted from 0, or not at all: each acknowledgement moves the upload on, but for one that
  // repeats the last one taken (a late duplicate).
  for (const std::uint32_t offset : {0u, 100u}) {
    FakeHost host;
    CBulkUpload upload(host, UserMap(40, 40));  // 4 frames
    upload.Start();
    Deliver(upload, Ack(BULK_SETUP, 1));
    // With an offset of 0, frame 1 is acknowledged as 0. Taking the number as it comes, and
    // comparing it only with the last one taken, is what lets such a receiver finish.
    Deliver(upload, Ack(BULK_DATA, 1, offset));
    EXPECT_EQ(upload.FrameNumber(), 2) << offset;
    Deliver(upload, Ack(BULK_DATA, 1, offset));
    EXPECT_EQ(upload.FrameNumber(), 2) << offset;
    EXPECT_TRUE(host.Logged("(a repeat of the last acknowledgement, ignored)"));
    // Three more acknowledgements, for frames 2 to 4; after the last one the upload sends Data_End
    // and waits for its answer.
    for (std::uint32_t n = 1; n < 4; ++n) Deliver(upload, Ack(BULK_DATA, 1, offset + n));
    EXPECT_EQ(upload.State(), CBulkUpload::EState::WaitDataEnd) << offset;
    Deliver(upload, Ack(BULK_DATA_END, 1));
    EXPECT_TRUE(host.complete) << offset;
  }
}

TEST(BulkUpload, AnAnswerOfRefusalIsNamedWhenTheWaitEnds) {
  const std::string refusal = "[??]LOADBULKB\r\n";
  // The refusal comes under another name than the upload's own replies. It does not end the wait
  // but is remembered, so the time-out can report it in place of a missing answer.
  const auto refuse = [&](CBulkUpload& upload) {
    upload.OnReply("[??]", reinterpret_cast<const std::uint8_t*>(refusal.data()), refusal.size());
  };
  FakeHost setupHost;
  CBulkUpload setup(setupHost, UserMap(10, 10));
  setup.Start();
  refuse(setup);
  setup.OnReplyTimer();
  EXPECT_TRUE(setupHost.Logged("Error: The receiver refused the setup command: [??]LOADBULKB"));

  FakeHost dataHost;
  CBulkUpload data(dataHost, UserMap(10, 10));
  data.Start();
  Deliver(data, Ack(BULK_SETUP, 1));
  // Three time-outs resend the frame and the fourth fails the upload, with a refusal arriving
  // before each of them.
  for (int i = 0; i < 4; ++i) {
    refuse(data);
    data.OnReplyTimer();
  }
  EXPECT_TRUE(dataHost.Logged("Error: The receiver refused the Data frame: [??]LOADBULKB"));
  EXPECT_EQ(data.State(), CBulkUpload::EState::Failed);
}

TEST(BulkUpload, RejectionsOtherRepliesAndUnansweredEnd) {
  {
    FakeHost host;
    CBulkUpload upload(host, UserMap(10, 10));
    upload.Start();
    Deliver(upload, Ack(BULK_SETUP, 1));
    const std::vector<std::uint8_t> nak = {'[', 'L', 'O', 'A', 'D', 'B', 'U', 'L', 'K', 'B', ']', 0, 0,
                                           BULK_NAK, BULK_DATA, 1, 1, 0, 0, 0, 0};
    Deliver(upload, nak);
    EXPECT_TRUE(host.Logged("NAK: Invalid data ID"));
    EXPECT_TRUE(host.Logged("Last valid frame = 0"));
    EXPECT_EQ(upload.State(), CBulkUpload::EState::Failed);
    // Only Setup and frame 1 were sent: a NAK ends the upload at once, while silence would have
    // brought resends.
    EXPECT_EQ(host.sent.size(), 2u);
  }
  {
    FakeHost host;
    CBulkUpload upload(host, UserMap(10, 10));
    upload.Start();
    Deliver(upload, Ack(BULK_SETUP, 0));  // another data set: ignored
    const std::string refusal = "[??]LOADBULKB\r\n";
    upload.OnReply("[??]", reinterpret_cast<const std::uint8_t*>(refusal.data()), refusal.size());
    EXPECT_EQ(upload.State(), CBulkUpload::EState::WaitSetup);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_TRUE(host.Logged("[??]LOADBULKB"));
    // Holds the name and a single byte, too short to decode, so the upload goes on waiting as if
    // nothing had come.
    const std::vector<std::uint8_t> shortReply = {'[', 'L', 'O', 'A', 'D', 'B', 'U', 'L', 'K', 'B', ']', 0};
    Deliver(upload, shortReply);
    EXPECT_EQ(upload.State(), CBulkUpload::EState::WaitSetup);
    Deliver(upload, Ack(BULK_SETUP, 1));
    Deliver(upload, Ack(BULK_DATA, 1, 1));
    EXPECT_EQ(upload.State(), CBulkUpload::EState::WaitDataEnd);
    // Data_End is not repeated: its first time-out fails the upload, even though the Data frames
    // were all acknowledged.
    upload.OnReplyTimer();
    EXPECT_TRUE(host.Logged("Error: No response from receiver to Data_End command"));
    EXPECT_EQ(upload.State(), CBulkUpload::EState::Failed);
    EXPECT_FALSE(host.complete);
  }
}

TEST(HeightMap, FilesAreCheckedWholeAtOpen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::string path;
    bool ok;
    std::string error;
  };
  // The last two heights are the limits of a signed 16-bit number of centimetres, 32767 and
  // -32768, and must still be accepted.
  const std::vector<float> four = {1.0f, -2.5f, 327.67f, -327.68f};
  // Building this table writes the files, before any is opened. The two maps with too many points
  // hold no heights, so their error shows that the count is checked before the file's length.
  // Heights are stored row by row: in a 2 x 2 map, index 3 is row 1, column 1. Of two bad heights
  // the first is the one named.
  const Case cases[] = {
      {"good", WriteHeightMap("hm_good.bin", 2, 2, 1, four), true, ""},
      {"empty", WriteHeightMap("hm_empty.bin", 2, 2, 1, {}, 0.5, 0.5, 0), false,
       "Invalid file !!! " + InFolder("hm_empty.bin") + " is empty."},
      {"short header", WriteHeightMap("hm_hdr.bin", 2, 2, 1, {}, 0.5, 0.5, 30), false,
       "Invalid file !!! " + InFolder("hm_hdr.bin") + " holds 30 bytes, less than the 44-byte header of a height map."},
      {"kind 2", WriteHeightMap("hm_kind.bin", 2, 2, 2, four), false,
       "Invalid file !!! " + InFolder("hm_kind.bin") +
           ": its header gives 2 rows, 2 columns and kind 2, where a height map has rows and columns above 0 and kind 1."},
      {"no rows", WriteHeightMap("hm_rows.bin", 0, 2, 1, four), false,
       "Invalid file !!! " + InFolder("hm_rows.bin") +
           ": its header gives 0 rows, 2 columns and kind 1, where a height map has rows and columns above 0 and kind 1."},
      {"zero spacing", WriteHeightMap("hm_sp0.bin", 2, 2, 1, four, 0.0), false,
       "Invalid file !!! " + InFolder("hm_sp0.bin") +
           ": its spacing is 0.00000000 by 0.50000000 degrees, where a height map's is at least 0.00001."},
      {"tiny spacing", WriteHeightMap("hm_sp1.bin", 2, 2, 1, four, 0.5, 0.000005), false,
       "Invalid file !!! " + InFolder("hm_sp1.bin") +
           ": its spacing is 0.50000000 by 0.00000500 degrees, where a height map's is at least 0.00001."},
      {"512 x 512", WriteHeightMap("hm_big.bin", 512, 512, 1, {}), false, "Total points must not exceed 262,000 !!!"},
      // 65536 x 65536 wraps to 0 in 32 bits.
      {"wrapping product", WriteHeightMap("hm_wrap.bin", 65536, 65536, 1, {}), false,
       "Total points must not exceed 262,000 !!!"},
      {"short file", WriteHeightMap("hm_short.bin", 2, 2, 1, {1.0f, 2.0f, 3.0f}), false,
       "File too short: its header announces 4 heights !!!"},
      {"too high", WriteHeightMap("hm_high.bin", 2, 2, 1, {1.0f, 1.0f, 1.0f, 327.69f}), false,
       "Height 327.69 m at row 1, column 1 is out of range !!!"},
      {"too low", WriteHeightMap("hm_low.bin", 2, 2, 1, {-400.0f, 1.0f, 1.0f, 1.0f}), false,
       "Height -400.00 m at row 0, column 0 is out of range !!!"},
      {"NaN", WriteHeightMap("hm_nan.bin", 2, 2, 1, {1.0f, nan, inf, 1.0f}), false,
       "Height at row 0, column 1 is not a finite number !!!"},
      // A folder is no map, and is not read as one.
      {"a folder", InFolder("hm_folder"), false,
       "Unable to open the file !!! " + InFolder("hm_folder") + " is not a regular file."},
  };
  // Has to come before the loop, as the folder case above supplied only a path.
  std::filesystem::create_directory(InFolder("hm_folder"));
  for (const Case& c : cases) {
    CHeightMap map;
    EXPECT_EQ(map.Open(c.path), c.ok) << c.what;
    EXPECT_EQ(map.Error(), c.error) << c.what;
    std::remove(c.path.c_str());
  }
  // 500 x 524 is 262000 points, exactly the limit, where 512 x 512 gives 262144 and is refused.
  const std::string accepted = WriteHeightMap("hm_max.bin", 500, 524, 1, std::vector<float>(262000, 2.0f));
  CHeightMap map;
  EXPECT_TRUE(map.Open(accepted)) << map.Error();
  EXPECT_EQ(map.TotalPoints(), 262000);
  EXPECT_EQ(map.Content().TotalBytes(), 524040u);
  // 2.0 m in the file becomes 200 cm, the unit in which the upload takes its heights.
  EXPECT_EQ(map.Content().heights[0], 200);
  EXPECT_EQ(map.SouthLatitude(), 30.0);
  std::remove(accepted.c_str());
}
