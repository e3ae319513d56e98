/*
 * Writes S-record files with one or more images, parses them and checks the image table, the rows
 * offered to the user and the warnings about unsuitable PIO images. ParseImageFile fills the
 * global g_ImageTable; OfferImages reads the images from there and sets the global
 * g_anDiskRowImage, which leads from a row back to its image. Both globals are overwritten by
 * later calls, so a test parses its own file first and checks the results before the next call.
 * The compatibility tests need no file and work on version texts alone.
 */
#include "loaders/protocol/MultiImageFile.h"

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "loaders/protocol/ImageCompatibility.h"
#include "loaders/protocol/LoaderLog.h"

namespace {

// Collects what the code under test logs. The log's callback holds this object's address, so a
// Traces must stay where it was made, and lines is declared before log so that it outlives it.
struct Traces {
  std::vector<std::string> lines;
  // Cuts 10 characters off the front and 2 off the end, so that only the message is kept; a logged
  // line needs at least 12 characters for this. The fixed time keeps the stamp the same in every
  // run.
  CLoaderLog log{[this](const std::string& line) { lines.push_back(line.substr(10, line.size() - 12)); },
                 [] { return std::time_t{0}; }};
  bool Has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// One complete image: four S0 records, the data in records of up to 32 bytes, and a closing S7.
// Joining several of these gives a file with several images.
std::string Image(const std::string& product, std::uint32_t address, std::size_t size, std::uint8_t third = 3,
                  const std::string& time = "12:34:56") {
  SSwInfoFields fields;
  fields.product = product;
  fields.version[2] = third;
  fields.time = time;
  return SwInfoRecords(fields) + SRecordsOf(PatternBytes(size), address, 32);
}

// Counts from 0, so n = 4 finds the fifth match. The text must hold at least n + 1 matches,
// because after a miss npos + 1 is 0 and the search starts over at the beginning.
std::size_t OffsetOfNth(const std::string& text, const std::string& what, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find(what, i == 0 ? 0 : at + 1);
  return at;
}

}  // namespace

TEST(MultiImageFile, TwoImagesWithOffsetsRangesAndDescriptions) {
  const std::string text = Image("CALDERIX NAV APP", 0x00100000, 100) + Image("VERILON PIO BOOT", 0xFFF40000, 64, 4);
  CTempSRecordFile file(text);
  Traces t;
  CMultiImageFile parsed;
  ASSERT_TRUE(parsed.ParseImageFile(file.Path(), t.log));
  ASSERT_EQ(g_ImageTable.nImageCount, 2u);
  const SImageEntry& nav = g_ImageTable.aEntries[0];
  EXPECT_EQ(nav.nFileOffset, 0u);
  EXPECT_EQ(nav.nLowestAddress, 0x00100000u);
  // The highest address is that of the last byte itself: 100 bytes from 0x00100000 end at offset
  // 99.
  EXPECT_EQ(nav.nHighestAddress, 0x00100000u + 99);
  // The two spaces come from joining the product's two parts: the first is 8 characters long,
  // "CALDERIX", and the second still starts with its own space. For "VERILON " the first of the
  // two spaces belongs to the first part.
  EXPECT_EQ(nav.RowText(), "CALDERIX  NAV APP, 01.02.03.04 - Jan 02 2024 12:34:56");
  EXPECT_EQ(nav.LoadDescription(), "CALDERIX  NAV APP, 01.02.03 Jan 02 2024 12:34:56");
  EXPECT_FALSE(nav.IsPio());
  const SImageEntry& pio = g_ImageTable.aEntries[1];
  // The first image has four S0 records, numbers 0 to 3, so number 4 is where the second image
  // begins.
  EXPECT_EQ(pio.nFileOffset, OffsetOfNth(text, "S0", 4));
  EXPECT_EQ(pio.ProductText1(), "VERILON ");
  EXPECT_EQ(pio.ProductText2(), "PIO BOOT");
  EXPECT_TRUE(pio.IsPio());
  EXPECT_EQ(GetSoftwareType(pio.nLowestAddress, t.log), ST_Bootblock2);
  // Only the exact start address names the boot block: one byte higher already counts as a NAV
  // program.
  EXPECT_EQ(GetSoftwareType(0xFFF40001, t.log), ST_NavProgram);
  EXPECT_EQ(GetSoftwareType(0xFFF00000, t.log), ST_Bootblock1);
  // The file stays open, rewound, for the load.
  ASSERT_NE(parsed.File(), nullptr);
  EXPECT_EQ(std::ftell(parsed.File()), 0);
}

TEST(MultiImageFile, RecordKindsBetweenInfoAndData) {
  SSwInfoFields fields;
  const std::string info = SwInfoRecords(fields);
  // Made without the closing S7, so that each case below can place that record itself.
  const std::string s3 = S3RecordsOf(PatternBytes(64), 0x2000, 32);
  const std::string s7 = SRecordLine(7, 0x2000, {});
  // S4 ... S6 ... then data: S5 and S1 are skipped without a trace.
  {
    CTempSRecordFile file(info + SRecordLine(4, 0, {1}) + SRecordLine(5, 0, {0, 1}) + SRecordLine(6, 0, {1}) +
                          SRecordLine(1, 0x10, {9}) + s3 + s7);
    Traces t;
    CMultiImageFile parsed;
    ASSERT_TRUE(parsed.ParseImageFile(file.Path(), t.log));
    ASSERT_EQ(g_ImageTable.nImageCount, 1u);
    EXPECT_EQ(g_ImageTable.aEntries[0].nLowestAddress, 0x2000u);
    EXPECT_EQ(g_ImageTable.aEntries[0].nHighestAddress, 0x203Fu);
    EXPECT_FALSE(t.Has("unknown"));
  }
  // S7 straight after the info records is traced and the image stays open; an S0 in the data too.
  {
    CTempSRecordFile file(info + s7 + s3 + SRecordLine(0, 0, {0x41, 0}) + s7);
    Traces t;
    CMultiImageFile parsed;
    ASSERT_TRUE(parsed.ParseImageFile(file.Path(), t.log));
    // Neither the early S7 nor the S0 amid the data ends the image or starts another, so all of it
    // counts as one.
    EXPECT_EQ(g_ImageTable.nImageCount, 1u);
    EXPECT_TRUE(t.Has("After finding the first S0 record, found an unknown S-Record Type 7"));
    EXPECT_TRUE(t.Has("Looking for S-Record Type 3 or 7, found an unknown S-Record Type 0"));
  }
}

TEST(MultiImageFile, RefusalsNameTheirReason) {
  Traces t;
  // A damaged line in the second image: the file is refused and the line named.
  std::string text = Image("CALDERIX NAV APP", 0x1000, 64) + Image("CALDERIX NAV BOOT1", 0xFFF00000, 64);
  // Each image has two S3 records of 32 bytes, so number 3 is the second one of the second image.
  const std::size_t bad = OffsetOfNth(text, "S3", 3);
  // Offset 8 lies in the address digits, after "S3" and the two count digits, so the line keeps
  // its length and only this character is wrong.
  text[bad + 8] = 'q';
  {
    CTempSRecordFile file(text);
    CMultiImageFile parsed;
    EXPECT_FALSE(parsed.ParseImageFile(file.Path(), t.log));
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(bad), '\n')) + 1;
    EXPECT_NE(parsed.LastError().find("Illegal character in input (line " + std::to_string(line) + ")"),
              std::string::npos)
        << parsed.LastError();
    EXPECT_TRUE(t.Has("Illegal character"));
  }
  // Nine images: more than the table holds.
  {
    std::string nine;
    // The images lie 0x1000 apart and hold 32 bytes, so they don't overlap and only their number
    // can be the reason for the refusal.
    for (int i = 0; i < 9; ++i) nine += Image("CALDERIX NAV APP", 0x1000u + 0x1000u * i, 32);
    CTempSRecordFile file(nine);
    CMultiImageFile parsed;
    EXPECT_FALSE(parsed.ParseImageFile(file.Path(), t.log));
    EXPECT_NE(parsed.LastError().find("more than 8 images"), std::string::npos);
  }
  {
    CTempSRecordFile empty("");
    CMultiImageFile parsed;
    EXPECT_FALSE(parsed.ParseImageFile(empty.Path(), t.log));
    EXPECT_NE(parsed.LastError().find("is empty"), std::string::npos);
    CMultiImageFile missing;
    EXPECT_FALSE(missing.ParseImageFile("/nonexistent/image.hex", t.log));
    EXPECT_NE(missing.LastError().find("Unable to open file"), std::string::npos);
  }
}

TEST(MultiImageFile, ExtraS0RecordsAreIgnored) {
  std::string text = SwInfoRecords({});
  for (int i = 0; i < 4; ++i) text += SRecordLine(0, 0, PatternBytes(22));  // S0 records seven to ten
  text += SRecordsOf(PatternBytes(64), 0x4000, 32);
  CTempSRecordFile file(text);
  Traces t;
  CMultiImageFile parsed;
  ASSERT_TRUE(parsed.ParseImageFile(file.Path(), t.log));
  ASSERT_EQ(g_ImageTable.nImageCount, 1u);
  // The row still shows the values of the first four S0 records, so the extra ones have
  // overwritten nothing.
  EXPECT_EQ(g_ImageTable.aEntries[0].RowText(), "CALDERIX  NAV APP, 01.02.03.04 - Jan 02 2024 12:34:56");
}

TEST(MultiImageFile, OfferedRowsFollowTheProduct) {
  std::string text = Image("CALDERIX NAV APP", 0x1000, 64) + Image("CALDERIX PIO BOOT", 0xFFF40000, 64);
  // These become images 2 to 5, behind the CALDERIX NAV image 0 and the CALDERIX PIO image 1. The
  // checks below rely on these numbers.
  for (int i = 0; i < 4; ++i) text += Image("VERILON NAV APP", 0x10000u * (i + 2), 32);
  CTempSRecordFile file(text);
  Traces t;
  CMultiImageFile parsed;
  ASSERT_TRUE(parsed.ParseImageFile(file.Path(), t.log));
  CMultiImageFile::NvramVersions none;

  auto rows = CMultiImageFile::OfferImages(0, none);  // not recognised: no PIO images
  // 17 characters cover the product name of this image; the longer PIO name below is cut to "PIO
  // BOO" by the same length.
  EXPECT_EQ(rows[0].strText.substr(0, 17), "CALDERIX  NAV APP");
  EXPECT_EQ(g_anDiskRowImage[0], 0);
  EXPECT_EQ(g_anDiskRowImage[1], 2);  // the PIO image is left out

  rows = CMultiImageFile::OfferImages(2, none);  // VERILON: all six, five rows
  EXPECT_EQ(rows[1].strText.substr(0, 17), "CALDERIX  PIO BOO");
  EXPECT_TRUE(rows[4].bChecked);
  EXPECT_EQ(g_anDiskRowImage[5], 5);  // the sixth is in the row map but has no row

  rows = CMultiImageFile::OfferImages(3, none);  // PENTREL: only CALDERIX images
  // Images 0 and 1 fill the first two places, and -1 marks a place without an image. It also shows
  // that entries of the earlier call with six images are cleared.
  EXPECT_EQ(g_anDiskRowImage[2], -1);

  // The receiver's NAV text holds the build: that APP image starts unchecked.
  CMultiImageFile::NvramVersions held;
  // This text lacks the dash that the offered row has between version and date, so the match can't
  // rest on comparing whole texts.
  held[2] = "NAV, 01.02.03.04 Jan 02 2024 12:34:56";
  rows = CMultiImageFile::OfferImages(0, held);
  EXPECT_FALSE(rows[0].bChecked);
}

TEST(ImageCompatibility, PioVersionParity) {
  const std::pair<const char*, int> cases[] = {
      {"VERILON  PIO BOOT, 01.02.03.04 - Jan 02 2024 12:34:56", 2},
      {"VERILON  PIO APP, 01.02.04.00 - x", 1},
      {"PIOBOOT \"VERILON 01.02.05.00", 2},
      {"PIOAPP,\"VERILON,01.02.xx", 1},  // no digits: 0, even
      {"VERILON  PIO BOOT, 01.02", 0},
      {"PIOBOOT VERILON 01.02.03", 0},
      {"CALDERIX  NAV APP, 01.02.03.04", 0},
  };
  for (const auto& [text, parity] : cases) EXPECT_EQ(GetPioVersionParity(text), parity) << text;
}

TEST(ImageCompatibility, SerialNumberAndReceiverVersionsDecide) {
  const std::string evenBoot = "VERILON  PIO BOOT, 01.02.04.00 - Jan 02 2024 12:34:56";
  const std::string oddRx = "PIOBOOT \"VERILON 01.02.03.00";
  struct Case {
    const char* what;
    std::array<std::string, 5> disk;
    std::array<std::string, 5> nvram;
    bool serial;
    int number;
    bool mismatch;
    const char* trace;
  };
  // With a serial number, 11000 demands an odd image while 10500 and 9000 accept the even one.
  // Without one, the disk image is compared with the receiver's text of the same kind, so a PIO
  // APP image has nothing to differ from when only a PIOBOOT text is there.
  const Case cases[] = {
      {"engineering serial, even image", {evenBoot}, {}, true, 10500, false, "Found 'E' (Non-Production) Serial Number 10500 (10000 to 10999)"},
      {"production serial, even image", {evenBoot}, {}, true, 11000, true, "PIO Boot disk image must be odd-numbered, but is not)"},
      {"low serial counts as engineering", {evenBoot}, {}, true, 9000, false, "Serial Number 9000 (10000 to 10999)"},
      {"no serial, parity differs", {evenBoot}, {oddRx}, false, 0, true, "PIO Boot disk image version does not match"},
      {"no serial, no receiver app text", {"VERILON  PIO APP, 01.02.04.00"}, {oddRx}, false, 0, false, ""},
      {"no VERILON anywhere", {"CALDERIX  NAV APP, 01.02.03.04"}, {"NAV, 1"}, true, 11000, false, ""},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, so that a message from an earlier one can neither satisfy nor
    // spoil the checks.
    Traces t;
    EXPECT_EQ(CheckImageCompatibility(c.disk, c.nvram, c.serial, c.number, t.log), c.mismatch) << c.what;
    // An empty trace is a demand too: the check must then log nothing at all.
    if (*c.trace) {
      EXPECT_TRUE(t.Has(c.trace)) << c.what;
    } else {
      EXPECT_TRUE(t.lines.empty()) << c.what;
    }
  }
}
