/*
 * Table-driven checks of the functions that read a receiver's text replies and choose the next
 * line speed. A table row pairs an input with the exact result, and the table loops print that
 * input so that a failing row names itself. Everything runs on literal strings and numbers, so no
 * line or simulated receiver is needed.
 */
#include "loaders/protocol/LoaderReplies.h"

#include <gtest/gtest.h>

TEST(BaudCycle, EveryStartJoinsTheCycle) {
  const std::pair<int, int> cases[] = {
      {115200, 57600}, {57600, 38400}, {38400, 19200}, {19200, 9600}, {9600, 4800}, {4800, 115200},
      // Outside the cycle: the next member below, or the top below 4800; unknown starts at the top.
      {230400, 115200}, {2400, 115200}, {1200, 115200}, {14400, 9600}, {0, 115200}, {-1, 115200},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(NextBaudRate(from), to) << from;
  // Whatever the start, the search never sets 0 and comes back round within seven steps.
  for (const int start : {-1, 0, 1200, 2400, 38400, 921600}) {
    int baud = start;
    for (int i = 0; i < 7; ++i) {
      baud = NextBaudRate(baud);
      EXPECT_GT(baud, 0);
    }
  }
}

TEST(BaudCycle, IdentificationSearchesDownward) {
  // 57600 steps straight to 19200 here, so 38400 is no member of this list and ends the search
  // with 0, as -1 does. The 0 after 4800 means that nothing slower is left.
  const std::pair<int, int> cases[] = {{115200, 57600}, {57600, 19200}, {19200, 9600}, {9600, 4800},
                                       {4800, 0},       {38400, 0},     {-1, 0}};
  for (const auto& [from, to] : cases) EXPECT_EQ(NextLowerBaudRate(from), to) << from;
}

TEST(VersionReply, BootBlockVersionsDecideTheBuffer) {
  struct Case {
    const char* text;
    const char* name;
    const char* version;
    bool longBuffer;
  };
  // A letter after the build counts: 1.1.4 takes the short buffer, but 1.1.4a the long one.
  const Case cases[] = {
      {"BOOT1, 1.1.5,", "BOOT1", "1.1.5", true},
      {"BOOT1, 1.1.4,", "BOOT1", "1.1.4", false},
      {"boot1, 1.1.4a,", "BOOT1", "1.1.4a", true},
      {"BOOT2, 0.7.3,x", "BOOT2", "0.7.3", true},
      {"BOOT2, 0.7,", "BOOT2", "0.7", false},  // build not read: 0
      {"BOOT2, 1,", "BOOT2", "1", true},       // minor and build 0
      {"NAV, 1.2.3,", "", "", false},
      {"BOOT1, ", "BOOT1", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // The second argument limits how many characters are scanned: 2000 covers these texts whole,
    // while a limit of 9 ends "BOOT1, 1.1.5," after "BOOT1, 1.", which leaves "1." as the version.
    const SBootVersion v = DecodeBootVersion(c.text, 2000);
    EXPECT_EQ(v.strName, c.name) << c.text;
    EXPECT_EQ(v.strVersion, c.version) << c.text;
    EXPECT_EQ(IsLongBufferVersion(v), c.longBuffer) << c.text;
  }
  const SVersionNumbers n = ParseVersionNumbers("2.");
  EXPECT_EQ(n.nMajor, 2);
  EXPECT_EQ(n.nMinor, 0);
  EXPECT_EQ(n.nBuild, 0);
  // The scan stops at its limit.
  EXPECT_EQ(DecodeBootVersion("BOOT1, 1.1.5,", 9).strVersion, "1.");
}

TEST(BootloadAReply, HandsOverOnPingNavProg) {
  EXPECT_TRUE(IsBootloadAPingNavProg("PING,NAV_PROG\r\n"));
  EXPECT_TRUE(IsBootloadAPingNavProg(" ping / nav_prog;"));
  EXPECT_FALSE(IsBootloadAPingNavProg("PING"));
  EXPECT_FALSE(IsBootloadAPingNavProg("PING,BOOT1"));
  // The doubled comma yields no empty field, and the limit of 3 drops what follows c.
  EXPECT_EQ(SplitFields("a,,b c\t/d;e", 3), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ProductInfoReply, KindAndSerialNumber) {
  struct Case {
    const char* text;
    int product;
    bool hasSerial;
    int serial;
  };
  const Case cases[] = {
      {"VERILON,11234 extra", 2, true, 11234}, {"CALDERIX-7150,10500", 2, true, 10500},
      {"PENTREL,abc", 3, false, 0},            {"CALDERIX", 1, false, 0},
      {"OTHER,-5", 0, true, -5},               {"", 0, false, 0},
  };
  for (const Case& c : cases) {
    const SProductInfo info = ParseProductInfo(c.text);
    EXPECT_EQ(info.nProduct, c.product) << c.text;
    EXPECT_EQ(info.bHasSerialNumber, c.hasSerial) << c.text;
    // Without a serial number the value left in nSerialNumber is open, so it isn't compared.
    if (c.hasSerial) {
      EXPECT_EQ(info.nSerialNumber, c.serial) << c.text;
    }
  }
}
