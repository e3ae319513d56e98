// Device settings texts: splitting, field rooms, parser types and the texts the system builds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"

namespace {

// Copies each field's text out in parse order, so a whole parse result can be compared with one
// expected vector in a single check. It reads whatever the parser holds, including what is left
// after a refused parse.
std::vector<std::string> Texts(const CTVXVeviROStringParser& parser) {
  std::vector<std::string> out;
  for (const auto& field : parser.GetFields()) out.push_back(field.GetText());
  return out;
}

using Fields = std::vector<std::string>;

// Each row is parsed by a fresh parser, and both the verdict and the stored fields are checked. A
// refused parse still leaves fields behind: the path with a raw comma yields seven where six are
// expected, and all seven are kept. An overlong field keeps its leading characters, so 108 x's
// fail yet leave 107.
TEST(SettingsTest, SplittingTable) {
  // The folder prefix is 16 characters, and 16 + 4079 gives the longest path accepted. Changing
  // the prefix means changing the fill count, because a later row appends one "q" to reach 4096
  // and expects a refusal.
  const std::string longPath = "/home/user/logs/" + std::string(4079, 'p');  // 4095 bytes
  struct Case {
    const char* what;
    std::string text;
    bool fileDevice;  // parse against the file device's parameters, else a plain count
    // Passed to the parser only when fileDevice is false; otherwise the parameter list determines
    // how many fields are expected.
    std::size_t expectedCount;
    bool ok;
    Fields fields;
  };
  const Case cases[] = {
      {"serial text", "3,9,N,KIVO,0,0", false, 6, true, {"3", "9", "N", "KIVO", "0", "0"}},
      {"log path with a comma", "/tmp/a,b.DAT,0,w,b,KIVO,0", true, 6, false,
       {"/tmp/a", "b.DAT", "0", "w", "b", "KIVO", "0"}},
      {"the comma written as *", "/tmp/a*b.DAT,0,w,b,KIVO,0", true, 6, true, {"/tmp/a,b.DAT", "0", "w", "b", "KIVO", "0"}},
      {"empty text, none expected", "", false, 0, true, {}},
      {"empty text, six expected", "", false, 6, false, {}},
      {"empty middle field", "a,,b", false, 3, true, {"a", "", "b"}},
      {"empty last field", "a,", false, 2, true, {"a", ""}},
      {"lone comma", ",", false, 2, true, {"", ""}},
      {"nothing is trimmed", " KIVO ,x", false, 2, true, {" KIVO ", "x"}},
      {"field of 107", std::string(107, 'x'), false, 1, true, {std::string(107, 'x')}},
      {"field of 108 is refused, not cut", std::string(108, 'x'), false, 1, false, {std::string(107, 'x')}},
      {"field of 150 is refused", std::string(150, 'x').append(",1"), false, 2, false, {std::string(107, 'x'), "1"}},
      {"path of 4095", longPath + ",0,w,b,KIVO,0", true, 6, true, {longPath, "0", "w", "b", "KIVO", "0"}},
      {"path of 4096 is refused", longPath + "q,0,w,b,KIVO,0", true, 6, false, {longPath, "0", "w", "b", "KIVO", "0"}},
      {"a long non-path field of the file device", std::string("/f,0,").append(200, 'w').append(",b,KIVO,0"), true, 6, false,
       {"/f", "0", std::string(107, 'w'), "b", "KIVO", "0"}},
      {"8-bit characters pass unchanged", "/tmp/\xC3\xA9t\xC3\xA9.DAT,0,r,b,KIVO,250", true, 6, true,
       {"/tmp/\xC3\xA9t\xC3\xA9.DAT", "0", "r", "b", "KIVO", "250"}},
  };
  const auto fileParameters = MakeFileParameters();
  for (const Case& c : cases) {
    CTVXVeviROStringParser parser;
    // The two overloads differ in field room. With the file parameters the first field may hold a
    // path of 4095 bytes while the others stop at 107; with a plain count the rows show the 107
    // limit even for the first field.
    const bool ok = c.fileDevice ? parser.Parse(c.text.c_str(), fileParameters) : parser.Parse(c.text.c_str(), c.expectedCount);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(Texts(parser), c.fields) << c.what;
  }
}

// One parser is reused throughout to show that neither fields nor the overlong flag carry over. A
// null text counts as empty, so it succeeds when zero fields are expected.
TEST(SettingsTest, NullTextAndReparse) {
  CTVXVeviROStringParser parser;
  ASSERT_TRUE(parser.Parse("a,b", 2));
  EXPECT_TRUE(parser.Parse(nullptr, 0));
  EXPECT_TRUE(Texts(parser).empty()) << "a new parse replaces the old fields";
  EXPECT_FALSE(parser.Parse(std::string(200, 'x').c_str(), 1));
  EXPECT_TRUE(parser.HadOverlongField());
  EXPECT_TRUE(parser.Parse("x", 1));
  EXPECT_FALSE(parser.HadOverlongField());
}

// The block takes 107 characters; the next append returns false and leaves the length at 107. A
// copy must carry the same text.
TEST(SettingsTest, DataBlockRefusesPastItsRoom) {
  CTVXVeviRODataBlock block;
  for (int i = 0; i < 107; ++i) ASSERT_TRUE(block.Append('a'));
  EXPECT_FALSE(block.Append('b'));
  EXPECT_EQ(block.GetLength(), 107);
  CTVXVeviRODataBlock copy = block;
  EXPECT_EQ(copy.GetText(), block.GetText());
  EXPECT_EQ(CTVXVeviRODataBlock().GetLength(), 0);
}

// Matching ignores case but not surrounding spaces, and two different names share
// PARSER_INDEX_BYTE_FRAME. Unknown or empty names give -1, which callers must check before using
// the result as an index.
TEST(SettingsTest, ParserTypes) {
  struct Case {
    const char* value;
    int index;
  };
  const Case cases[] = {{"KIVO", PARSER_INDEX_KIVO},        {"kivo", PARSER_INDEX_KIVO},
                        {"Kivo", PARSER_INDEX_KIVO},        {" KIVO", -1},
                        {"KIVO ", -1},                      {"DAWNGLINT", PARSER_INDEX_BYTE_FRAME},
                        {"vardoss", PARSER_INDEX_BYTE_FRAME}, {"KF7316", PARSER_INDEX_KF7316},
                        {"kf7316", PARSER_INDEX_KF7316},    {"", -1},
                        {"NMEA", -1}};
  // The quotes in the failure message make leading and trailing spaces visible.
  for (const Case& c : cases) EXPECT_EQ(GetParserIndex(c.value), c.index) << '"' << c.value << '"';
}

TEST(SettingsTest, CodecParameters) {
  EXPECT_EQ(MakeCOMPortParameters().size(), 6u);
  EXPECT_EQ(MakePollingPortParameters().size(), 6u);
  const auto file = MakeFileParameters();
  // An assertion rather than an expectation, because the lines below index up to file[5].
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0].GetName(), "FILE_NAME");
  EXPECT_EQ(file[0].GetFieldRoom(), SETTINGS_PATH_ROOM);
  EXPECT_EQ(file[5].GetName(), "OPTION");
  EXPECT_EQ(file[5].GetSize(), 2u);
  EXPECT_EQ(file[5].GetFieldRoom(), SETTINGS_FIELD_ROOM);
  // Types and sizes are paired by position, so both arrays must grow together. For example, type
  // 10 takes 8 bytes and type 11 takes 1, while 0 and 12 lie outside the known types and give size
  // 0.
  const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 12};
  const std::uint64_t sizes[] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 8, 1, 0, 0};
  for (std::size_t i = 0; i < std::size(types); ++i)
    EXPECT_EQ(CTVXVeviROCodecParameter("X", types[i]).GetSize(), sizes[i]) << types[i];
  CTVXVeviROCodecParameter empty;
  EXPECT_EQ(empty.GetSize(), 0u);
  EXPECT_EQ(empty.GetType(), 0);
}

TEST(SettingsTest, BuiltTextsRoundTripOrAreRefused) {
  // kNamesIt means the text builds and parses back to the intended file. kDeviceRefuses means
  // building succeeds but parsing fails, as with a 4096-byte path: the builder does not enforce
  // the path limit itself. kNotBuilt means the builder returns an error.
  enum Outcome { kNamesIt, kDeviceRefuses, kNotBuilt };
  struct Case {
    std::string path;
    Outcome outcome;
    // Needed because the encoding is not reversible: a comma is written as "*", and every "*" in
    // the path is read back as a comma, so a literal "*" does not survive.
    std::string opened = "";  // the file the device reads the text as naming, when not path
  };
  const Case cases[] = {
      {"/tmp/log.DAT", kNamesIt},
      {"/tmp/a,b/log.DAT", kNamesIt},
      // The logging dialog writes a file name's commas as "*" before it joins it to its folder.
      {"/tmp/a,b/RUN*1.DAT", kNamesIt, "/tmp/a,b/RUN,1.DAT"},
      {"/" + std::string(4094, 'd'), kNamesIt},
      {"/" + std::string(4095, 'd'), kDeviceRefuses},
      {"", kNotBuilt},
  };
  const auto parameters = MakeFileParameters();
  for (const Case& c : cases) {
    // Runs each path through both builders: pass 0 makes the log text, pass 1 the playback text
    // with option 250.
    for (int playback = 0; playback < 2; ++playback) {
      std::string text = "unchanged";
      const int status = playback ? BuildPlaybackSettingsText(c.path, 250, text) : BuildLogSettingsText(c.path, text);
      if (c.outcome == kNotBuilt) {
        EXPECT_EQ(status, VEVIRO_BAD_SETTINGS) << c.path.substr(0, 40);
        // A failed build must leave the caller's string untouched, which is why it starts with a
        // marker value.
        EXPECT_EQ(text, "unchanged");
        continue;
      }
      ASSERT_EQ(status, VEVIRO_OK) << c.path.substr(0, 40);
      CTVXVeviROStringParser parser;
      ASSERT_EQ(parser.Parse(text.c_str(), parameters), c.outcome == kNamesIt) << text.substr(0, 60);
      // The fields of a refused text are not compared, since its path has been cut short.
      if (c.outcome == kDeviceRefuses) continue;
      const auto fields = Texts(parser);
      EXPECT_EQ(fields[0], c.opened.empty() ? c.path : c.opened) << "the file named is the file meant";
      // The third field tells the two texts apart: "r" for playback, "w" for logging. The last
      // field carries the playback option and stays "0" for logging.
      EXPECT_EQ(fields[2], playback ? "r" : "w");
      EXPECT_EQ(fields[5], playback ? "250" : "0");
    }
  }
  std::string text;
  EXPECT_EQ(BuildLogSettingsText("/tmp/a,b/a,b.DAT", text), VEVIRO_OK);
  EXPECT_EQ(text, "/tmp/a*b/a*b.DAT,0,w,b,KIVO,0");
  EXPECT_EQ(BuildPlaybackSettingsText("/tmp/p.DAT", 0, text), VEVIRO_OK);
  EXPECT_EQ(text, "/tmp/p.DAT,0,r,b,KIVO,0");
  // 65535 is the largest option tried that is accepted, in keeping with the two-byte size of
  // OPTION; 70000 is refused below.
  EXPECT_EQ(BuildPlaybackSettingsText("/tmp/x,y.dat", 65535, text), VEVIRO_OK);
  EXPECT_EQ(text, "/tmp/x*y.dat,0,r,b,KIVO,65535");
  EXPECT_EQ(BuildPlaybackSettingsText("/tmp/p.DAT", 70000, text), VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(EncodeSettingsField("a,b", SETTINGS_FIELD_ROOM, text), VEVIRO_OK);
  EXPECT_EQ(text, "a*b");
  EXPECT_EQ(EncodeSettingsField(std::string(108, 'x'), SETTINGS_FIELD_ROOM, text), VEVIRO_BAD_SETTINGS);
}

}  // namespace
