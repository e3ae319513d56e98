/*
 * Checks S-record reading at three levels: single lines, data gathered into chunks, and the
 * software information block held in S0 records. The tests write records to a temporary file and
 * read them back through the open FILE, so each call goes on where the one before it stopped. The
 * chunk size, the chunk reader's progress and the last error are kept by the reader between calls,
 * not passed in. Chunk tests therefore set the size and reset the reader before the first chunk,
 * and error texts are read right after the call that failed.
 */
#include "loaders/protocol/SRecordReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LoaderTestSupport.h"

namespace {

struct ChunkRun {
  std::vector<SRecordChunk> chunks;
  SRecordResult last = RS_OK;
};

// Reads until the first result other than RS_OK and keeps that result in last, so callers can tell
// a normal end from an error. The size and the reset come first because the reader holds both
// between calls, and a previous test's state would leak in. The file is read from its current
// position.
ChunkRun ReadChunks(std::FILE* file, int chunkSize) {
  SetChunkSize(chunkSize);
  ResetChunkReader();
  ChunkRun run;
  // Bounds the loop should the reader go on returning chunks; last then stays RS_OK, which the
  // tests comparing it with RS_EOF or RS_ERR would notice.
  for (int guard = 0; guard < 10000; ++guard) {
    SRecordChunk chunk;
    run.last = ReadNextChunk(file, chunk);
    if (run.last != RS_OK) break;
    run.chunks.push_back(chunk);
  }
  return run;
}

std::vector<std::uint8_t> Joined(const ChunkRun& run) {
  std::vector<std::uint8_t> bytes;
  for (const SRecordChunk& c : run.chunks) bytes.insert(bytes.end(), c.data, c.data + c.length);
  return bytes;
}

}  // namespace

TEST(SRecordLine, ReadsEveryRecordKindWithItsAddressWidth) {
  struct Case {
    int type;
    std::uint32_t address;
    int addressBytes;
  };
  // The third number is the width of the address field in bytes. S5 has none here: its two bytes
  // are expected back as data and the address as 0. S7, S8 and S9 carry an address but no data.
  const Case cases[] = {{0, 0x1234, 2}, {1, 0xBEEF, 2}, {2, 0x123456, 3}, {3, 0xFFF40010, 4}, {5, 0, 0},
                        {7, 0xFFF40000, 4}, {8, 0xABCDEF, 3}, {9, 0x0100, 2}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> data = c.type == 5 ? std::vector<std::uint8_t>{0x00, 0x02}
                                                        : PatternBytes(c.type >= 7 ? 0 : 5, 3);
    CTempSRecordFile file(SRecordLine(c.type, c.address, data));
    SRecord record;
    ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK) << "S" << c.type << ": " << GetSRecordError();
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.address, c.addressBytes ? c.address : 0u) << "S" << c.type;
    ASSERT_EQ(record.length, static_cast<int>(data.size())) << "S" << c.type;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), record.data));
    // A zero follows the data, so the buffer needs room for one byte more than the length.
    EXPECT_EQ(record.data[record.length], 0);
    EXPECT_EQ(ReadSRecordLine(file.File(), record), RS_EOF);
  }
}

TEST(SRecordLine, SixteenDataBytesMakeCount15And46Characters) {
  const std::string text = SRecordsOf(PatternBytes(16), 0x00010000, 16);
  // The count byte is 15 in hexadecimal, 21 in decimal: 4 address bytes, 16 data bytes and 1
  // checksum. The line is then 2 characters for "S3", 2 for the count and 42 for those 21 bytes,
  // 46 together without the line end.
  const std::string first = text.substr(0, text.find("\r\n"));
  EXPECT_EQ(first.substr(0, 4), "S315");
  EXPECT_EQ(first.size(), 46u);
}

TEST(SRecordLine, DamagedLinesAreRefusedWithTextAndLine) {
  const std::string good = SRecordLine(3, 0x1000, PatternBytes(8));
  std::string badChecksum = good;
  // The last checksum digit sits just before CR LF, hence size minus 3. Swapping it between '0'
  // and '1' or setting it to '0' always changes it and leaves a valid hex digit, so only the
  // checksum can fail.
  badChecksum[good.size() - 3] = badChecksum[good.size() - 3] == '0' ? '1' : '0';
  std::string badChar = good;
  badChar[10] = 'G';
  std::string shortLine = good;
  // Characters 12 and 13 are the first data byte, after "S3", the count and eight address digits.
  // The good line has 30 characters without its end, so 28 remain.
  shortLine.erase(12, 2);
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {badChecksum, "Checksum error\n"},
      {badChar, "Illegal character in input\n"},
      {"X3050000100" "0EA\r\n", "Invalid first character: X"},
      // One byte less than the count announces: the checksum and the length are both wrong; the
      // length error is said last.
      {shortLine, "Length error !  Is 28, S/b 30\n"},
  };
  for (const Case& c : cases) {
    // Two good lines before the damaged one: it is line 3.
    CTempSRecordFile file(good + good + c.line);
    SRecord record;
    ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK);
    ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK);
    EXPECT_EQ(ReadSRecordLine(file.File(), record), RS_ERR) << c.line;
    // The record still held a good S3 line from the call before; a failed read must not leave that
    // type standing.
    EXPECT_EQ(record.type, -1);
    EXPECT_EQ(GetSRecordError(), c.error);
    EXPECT_EQ(GetSRecordErrorLine(), 3) << c.line;
    // The plain error text can end in a line feed, while the report is one line with the line
    // number added.
    EXPECT_NE(GetSRecordErrorReport().find("(line 3)"), std::string::npos);
  }
}

TEST(SRecordLine, LineFeedEndsReadLikeCarriageReturnLineFeed) {
  // Image files end their lines in CR LF; files made here end them in LF alone.
  const std::vector<std::uint8_t> bytes = PatternBytes(16);
  for (const bool crlf : {true, false}) {
    CTempSRecordFile file(SRecordsOf(bytes, 0x2000, 16, crlf));
    SRecord record;
    SRecordResult result;
    // Passes over records that carry no loadable data, such as a leading S0. The end of the file
    // or an error also leaves the loop, and the check after it tells these apart.
    while ((result = ReadSRecordLine(file.File(), record)) == RS_OK && (record.type < 1 || record.type > 3)) {
    }
    ASSERT_EQ(result, RS_OK) << crlf << " " << GetSRecordError();
    EXPECT_EQ(record.address, 0x2000u) << crlf;
    ASSERT_EQ(record.length, 16) << crlf;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record.data)) << crlf;
  }
}

TEST(SRecordLine, LongestLinesAreReadAndLongerOnesNamedWithTheirLine) {
  // 56 data bytes make a 126-character S3 line, the most the reader takes, whatever its line end.
  const std::string good = SRecordLine(3, 0x1000, PatternBytes(8));
  for (const char* end : {"\r\n", "\n"}) {
    std::string longest = SRecordLine(3, 0x2000, PatternBytes(kMaxS3DataBytes));
    // The generated line ends in CR LF; swapping just those two characters keeps the 126 before
    // them, so both line ends are measured against the same limit.
    longest.replace(longest.size() - 2, 2, end);
    ASSERT_EQ(longest.size(), 126u + std::strlen(end));
    CTempSRecordFile file(longest);
    SRecord record;
    ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK) << GetSRecordErrorReport();
    EXPECT_EQ(record.length, 56);
    EXPECT_EQ(ReadSRecordLine(file.File(), record), RS_EOF);
  }
  // One byte more, far more, and a line that never ends (a raw flash dump): refused as too long on
  // their own line, with nothing read past the first character beyond the longest line.
  const std::string flashDump = "S3" + std::string(1 << 20, '\xFF');
  for (const std::string& tooLong : {SRecordLine(3, 0x1008, PatternBytes(kMaxS3DataBytes + 1)),
                                     SRecordLine(3, 0x1008, PatternBytes(120)), flashDump}) {
    CTempSRecordFile file(good + tooLong + good);
    SRecord record;
    ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK);
    EXPECT_EQ(ReadSRecordLine(file.File(), record), RS_ERR) << tooLong.size();
    EXPECT_EQ(record.type, -1);
    EXPECT_EQ(GetSRecordErrorReport(), "Line too long: more than 126 characters (line 2)") << tooLong.size();
    // The file position proves where reading stopped: after the good line, the longest allowed
    // line and one character more. Even the megabyte line is given up there, so the reader is left
    // in the middle of it and the good line behind it is not reached.
    EXPECT_EQ(std::ftell(file.File()), static_cast<long>(good.size()) + kMaxSRecordLineChars + 1) << tooLong.size();
  }
}

TEST(SRecordLine, BlankLinesEndAnImageOrTheFileAndAreRefusedElsewhere) {
  const std::string image1 = SRecordLine(0, 0, {'A', 0}) + S3RecordsOf(PatternBytes(20), 0x1000, 10) + SRecordLine(7, 0x1000, {});
  const std::string image2 = SRecordLine(0, 0, {'B', 0}) + S3RecordsOf(PatternBytes(20), 0x8000, 10) + SRecordLine(7, 0x8000, {});
  struct Case {
    const char* what;
    std::string text;
    int records;        // read before the end or the error
    std::string error;  // "" when the file reads to its end
  };
  // A blank line is accepted after an S7 or when nothing but blanks follows it; between data and
  // another record it is an error. A blank in front of a record is no blank line but a wrong first
  // character. The runs add up exactly: 64 + 32 + 4 + 28 = 128 between images and 64 + 32 + 32 =
  // 128 at the end. A run that is too long is reported on the line where it starts.
  const Case cases[] = {
      {"blank lines after the last S7", image1 + "\r\n\n  \r\n", 4, ""},
      {"a blank line between two images", image1 + "\r\n" + image2, 8, ""},
      {"a blank line after the last data, no S7", S3RecordsOf(PatternBytes(20), 0x1000, 10) + "\n", 2, ""},
      {"a blank line inside the data", S3RecordsOf(PatternBytes(10), 0x1000, 10) + "\r\n" + image1, 1,
       "Blank line between records (line 2)"},
      {"a line starting with a blank", image1.substr(0, image1.find('\n') + 1) + " " + image1.substr(image1.find('\n') + 1), 1,
       "Invalid first character: 0x20 (line 2)"},
      // Blank lines in a row hold at most a longest line's characters with its CR LF, line ends
      // included: after an end record, at the end of the file, and in a file of nothing else.
      {"128 blank characters between two images", image1 + std::string(64, ' ') + std::string(32, '\n') + "\r\n\r\n" + std::string(28, '\n') + image2, 8, ""},
      {"129 blank characters between two images", image1 + std::string(129, '\n') + image2, 4,
       "Blank lines too long: more than 128 characters in a row (line 5)"},
      {"128 blank characters at the end", image1 + std::string(64, '\n') + std::string(32, '\t') + std::string(32, '\n'), 4, ""},
      {"129 blank characters at the end", image1 + std::string(129, '\n'), 4,
       "Blank lines too long: more than 128 characters in a row (line 5)"},
      {"a file of line feeds", std::string(4096, '\n'), 0,
       "Blank lines too long: more than 128 characters in a row (line 1)"},
  };
  for (const Case& c : cases) {
    CTempSRecordFile file(c.text);
    SRecord record;
    int records = 0;
    SRecordResult result;
    while ((result = ReadSRecordLine(file.File(), record)) == RS_OK) ++records;
    EXPECT_EQ(records, c.records) << c.what;
    EXPECT_EQ(result, c.error.empty() ? RS_EOF : RS_ERR) << c.what;
    if (!c.error.empty()) {
      EXPECT_EQ(GetSRecordErrorReport(), c.error) << c.what;
    }
  }
  // The chunk reader ends an image at its S7 and the file at the blank line after it, without a fault.
  CTempSRecordFile file(S3RecordsOf(PatternBytes(20), 0x1000, 10) + SRecordLine(7, 0x1000, {}) + "\r\n");
  SetChunkSize(256);
  ResetChunkReader();
  SRecordChunk chunk;
  ASSERT_EQ(ReadNextChunk(file.File(), chunk), RS_OK);
  EXPECT_EQ(chunk.length, 20u);
  EXPECT_EQ(ReadNextChunk(file.File(), chunk), RS_EOF) << GetSRecordErrorReport();
}

TEST(SRecordChunks, ImageReadsBackByteForByteInChunksOfTheSetSize) {
  const std::vector<std::uint8_t> image = PatternBytes(5000);
  CTempSRecordFile file(SRecordsOf(image, 0xFFF40000, 32));
  const ChunkRun run = ReadChunks(file.File(), 1386);
  EXPECT_EQ(run.last, RS_EOF);
  // Three chunks of 1408 bytes make 4224, and the remaining 776 form the fourth, which is shorter
  // than the set size.
  ASSERT_EQ(run.chunks.size(), 4u);
  // Chunks are taken after whole records: 1386 rounds up to 44 records of 32 bytes.
  EXPECT_EQ(run.chunks[0].length, 1408u);
  EXPECT_EQ(run.chunks[0].startAddress, 0xFFF40000u);
  EXPECT_EQ(run.chunks[1].startAddress, 0xFFF40000u + 1408);
  EXPECT_EQ(Joined(run), image);
}

TEST(SRecordChunks, LongestRecordsMakeTheLargestChunkTheFrameBuffersHold) {
  // 56-byte records ending in LF alone (the longest line the reader takes) and the unified
  // loader's chunk size.
  const std::vector<std::uint8_t> image = PatternBytes(4000);
  CTempSRecordFile file(SRecordsOf(image, 0x1000, kMaxS3DataBytes, false));
  const ChunkRun run = ReadChunks(file.File(), 1936);
  ASSERT_FALSE(run.chunks.empty());
  EXPECT_GE(run.chunks[0].length, 1936u);
  // A chunk is handed out once it has reached the set size. At worst it held 1935 bytes before the
  // last record, which then adds 56, so it ends at most 55 over. Here 35 records give 1960 bytes.
  // Buffers sized for the set chunk size alone would be too small.
  EXPECT_LE(run.chunks[0].length, 1936u + kMaxS3DataBytes - 1);
  EXPECT_EQ(Joined(run), image);
}

TEST(SRecordChunks, GapEmitsShorterChunkAndNextOpensAtItsAddress) {
  const std::string text = S3RecordsOf(PatternBytes(100), 0x1000, 20) + S3RecordsOf(PatternBytes(60, 7), 0x2000, 20) +
                           SRecordLine(7, 0x1000, {});
  CTempSRecordFile file(text);
  const ChunkRun run = ReadChunks(file.File(), 256);
  ASSERT_EQ(run.chunks.size(), 2u);
  EXPECT_EQ(run.chunks[0].startAddress, 0x1000u);
  EXPECT_EQ(run.chunks[0].length, 100u);
  // The record that reveals the gap has already been read when the first chunk is returned, so the
  // reader must keep it for the next call. Losing it would open this chunk at 0x2014 with 40
  // bytes.
  EXPECT_EQ(run.chunks[1].startAddress, 0x2000u);
  EXPECT_EQ(run.chunks[1].length, 60u);
  EXPECT_EQ(run.last, RS_EOF);
}

TEST(SRecordChunks, EndOfFileEmitsPendingDataThenEof) {
  CTempSRecordFile file(S3RecordsOf(PatternBytes(40), 0x3000, 20));
  SetChunkSize(256);
  ResetChunkReader();
  SRecordChunk chunk;
  // Reaching the end of the file with data pending still gives RS_OK; RS_EOF comes only with the
  // next call, so no data is lost when a caller stops at RS_EOF.
  ASSERT_EQ(ReadNextChunk(file.File(), chunk), RS_OK);
  EXPECT_EQ(chunk.length, 40u);
  EXPECT_EQ(ReadNextChunk(file.File(), chunk), RS_EOF);
}

TEST(SRecordChunks, OnlyS3DataLoads) {
  CTempSRecordFile file(SRecordLine(1, 0x100, PatternBytes(16)) + SRecordLine(2, 0x10000, PatternBytes(16)) +
                        SRecordLine(9, 0x100, {}));
  // S1 and S2 data is passed over without an error, so a file holding nothing else looks like an
  // empty image.
  const ChunkRun run = ReadChunks(file.File(), 256);
  EXPECT_TRUE(run.chunks.empty());
  EXPECT_EQ(run.last, RS_EOF);
}

TEST(SRecordChunks, RecordsGoingBackOrRepeatingAreOverlaps) {
  // After 16 bytes at 0x1000 the next address may not be below 0x1010. The first case repeats the
  // record. The second covers 0x0FF0 to 0x0FFF and shares no byte with it, but is refused too,
  // because addresses may only go up. The error shows the address in lowercase hex without leading
  // zeros.
  for (const std::uint32_t second : {0x1000u, 0x0FF0u}) {
    CTempSRecordFile file(SRecordLine(3, 0x1000, PatternBytes(16)) + SRecordLine(3, second, PatternBytes(16)));
    const ChunkRun run = ReadChunks(file.File(), 256);
    EXPECT_EQ(run.last, RS_ERR);
    EXPECT_EQ(GetSRecordError(), "overlap in srecord at address " + (second == 0x1000u ? std::string("1000") : "ff0"));
    EXPECT_EQ(GetSRecordErrorLine(), 2);
  }
}

TEST(SRecordChunks, S0AfterDataEndsTheImageAndBeforeIsSkipped) {
  const std::string image1 = SRecordLine(0, 0, {'A', 0}) + S3RecordsOf(PatternBytes(30), 0x1000, 10);
  const std::string image2 = SRecordLine(0, 0, {'B', 0}) + S3RecordsOf(PatternBytes(30), 0x8000, 10);
  CTempSRecordFile file(image1 + image2);
  SetChunkSize(256);
  ResetChunkReader();
  SRecordChunk chunk;
  EXPECT_EQ(ReadNextChunk(file.File(), chunk), RS_EOF);  // the next image's S0; the pending data is not emitted
  // The file is not rewound: the second image's S0 has been read already, so after the reset the
  // next call starts with that image's data. Without an S7 the first image's 30 bytes are given
  // up, so an image needs its end record to be loaded whole.
  ResetChunkReader();
  ASSERT_EQ(ReadNextChunk(file.File(), chunk), RS_OK);
  EXPECT_EQ(chunk.startAddress, 0x8000u);
  EXPECT_EQ(chunk.length, 30u);
}

TEST(SRecordChunks, BadLineInsideTheDataIsReportedWithItsLine) {
  std::string text = S3RecordsOf(PatternBytes(100), 0x1000, 10);  // lines 1 to 10
  const std::size_t line6 = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) at = text.find("\r\n", at) + 2;
    return at;
  }();
  // Twelve characters into the line is its first data digit, behind "S3", the count and the
  // address, so the line's start and length stay valid.
  text[line6 + 12] = 'Z';
  CTempSRecordFile file(text);
  const ChunkRun run = ReadChunks(file.File(), 256);
  EXPECT_EQ(run.last, RS_ERR);
  EXPECT_EQ(GetSRecordErrorReport(), "Illegal character in input (line 6)");
}

TEST(SwInfo, BlockIsFoundCopiedAndItsFieldsRead) {
  SSwInfoFields fields;
  fields.product = "VERILON PIO BOOT";
  const std::string text = SwInfoRecords(fields) + SRecordsOf(PatternBytes(64), 0xFFF00000);
  CTempSRecordFile file(text);
  SSwInfo info;
  ASSERT_EQ(ReadSwInfo(file.File(), &info, false), 1);
  EXPECT_EQ(info.CrcPointer(), 0xFFF7FFFCu);
  EXPECT_EQ(info.Version(0), 1);
  EXPECT_EQ(info.Version(3), 4);
  EXPECT_EQ(info.Date(), "Jan 02 2024");
  EXPECT_EQ(info.Time(), "12:34:56");
  EXPECT_EQ(info.ProductString(), "VERILON PIO BOOT");
  EXPECT_EQ(info.ProductType(), 5);
  EXPECT_EQ(FormatSwInfo("TVX SWINFO VER 001", info),
            "\nTVX SWINFO VER 001\nProduct String: VERILON PIO BOOT\nVersion: 1.2.3.4, Jan 02 2024 12:34:56\n"
            "Product Type: 5\nSoftware Type: 2\nCrc Ptr: 0xFFF7FFFC\n\n");
  // Positioned after the first record that isn't S0.
  SRecord record;
  // Finding where the S0 records end takes reading one record too many: the data at 0xFFF00000 is
  // already consumed and the next read gives 0xFFF00020. A caller that wants to load the image
  // afterwards has to rewind first.
  ASSERT_EQ(ReadSRecordLine(file.File(), record), RS_OK);
  EXPECT_EQ(record.address, 0xFFF00020u);
  std::rewind(file.File());
  EXPECT_EQ(IsPioImage(file.File()), 1);
  std::rewind(file.File());
  EXPECT_EQ(IsGnssImage(file.File()), 0);
}

TEST(SwInfo, NoMarkerOrNothingAfterItGivesNoBlock) {
  // Keeps the first record alone, line end included, so a case can put something other than
  // information records behind the marker.
  const std::string marker = SwInfoRecords({}).substr(0, SwInfoRecords({}).find("\r\n") + 2);
  const std::string cases[] = {
      SRecordLine(0, 0, {}) + SRecordLine(0, 0, PatternBytes(22)),  // an empty S0 is never the marker
      marker + SRecordsOf(PatternBytes(16), 0x1000),                // marker, then data at once
      SRecordsOf(PatternBytes(16), 0x1000),
  };
  for (const std::string& text : cases) {
    CTempSRecordFile file(text);
    SSwInfo info;
    // A value the reader would not leave by chance: finding it again after a result of 0 shows
    // that the caller's block is untouched when there is none.
    info.abBlock[0] = 0x5A;
    EXPECT_EQ(ReadSwInfo(file.File(), &info, false), 0);
    EXPECT_EQ(info.abBlock[0], 0x5A);
  }
}

TEST(SwInfo, DataBeyondTheBufferIsDroppedAndByte63Forced) {
  // 60 information records of 22 bytes: 1320 bytes after the marker, more than the 1024 kept.
  std::string text = SwInfoRecords({}).substr(0, SwInfoRecords({}).find("\r\n") + 2);
  for (int i = 0; i < 60; ++i) text += SRecordLine(0, 0, std::vector<std::uint8_t>(22, 0x41));
  CTempSRecordFile file(text);
  SSwInfo info;
  ASSERT_EQ(ReadSwInfo(file.File(), &info, false), 1);
  EXPECT_EQ(info.abBlock[62], 0x41);
  EXPECT_EQ(info.abBlock[63], 0);
  // The input has 0x41 in place of any terminator, so the zero forced into byte 63 is what ends
  // the product string, here after 27 characters.
  EXPECT_EQ(info.ProductString().size(), 27u);
}
