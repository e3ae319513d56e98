#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "app/StatusPaneLook.h"

namespace {

struct BatteryCase {
  int battery;
  int state;
  const char* text;
  COLORREF textColor;
  COLORREF backColor;
};

TEST(StatusPaneLook, BatteryTable) {
  const BatteryCase cases[] = {
      {1, 1, "Battery 1 Not Installed", PANE_COLOR_DEFAULT, PANE_COLOR_DEFAULT},
      {1, 2, "Battery 1 : Starting to Run Down", 0x000000, 0x0080FF},
      {1, -1, "Battery 1 : Time To Replace", 0xFFFFFF, 0x000080},
      {1, 0, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {1, 3, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {1, 100, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {2, 1, "Battery 2 Not Installed", PANE_COLOR_DEFAULT, PANE_COLOR_DEFAULT},
      {2, 2, "Battery 2: Starting to Run Down", 0x000000, 0x0080FF},
      {2, -1, "Battery 2: Time To Replace", 0xFFFFFF, 0x000080},
      {2, -5, "Battery 2 : Good", 0xFFFFFF, 0x008000},
  };
  for (const auto& c : cases) {
    const StatusPaneLook look = BatteryPaneLook(c.battery, c.state);
    EXPECT_EQ(look.text, c.text) << c.battery << "/" << c.state;
    EXPECT_EQ(look.textColor, c.textColor) << c.battery << "/" << c.state;
    EXPECT_EQ(look.backColor, c.backColor) << c.battery << "/" << c.state;
  }
}

TEST(StatusPaneLook, LogFile) {
  const StatusPaneLook none = LogFilePaneLook("");
  EXPECT_EQ(none.text, "Log File: None");
  EXPECT_EQ(none.textColor, 0xFFFFFFu);
  EXPECT_EQ(none.backColor, 0xFF8080u);
  const StatusPaneLook logging = LogFilePaneLook("/data/logs/run 1.DAT");
  EXPECT_EQ(logging.text, "Logging to File /data/logs/run 1.DAT");
  EXPECT_EQ(logging.textColor, 0x000000u);
  EXPECT_EQ(logging.backColor, 0x80FF80u);
}

// A log without its link and a silent link are warnings; once the link is back the log is green
// again, with the gap it left.
TEST(StatusPaneLook, LostAndSilentLinks) {
  const StatusPaneLook lost = LinkLostLogFilePaneLook("/data/run.DAT");
  EXPECT_EQ(lost.text, "Logging to File /data/run.DAT: the receiver link is lost, nothing is recorded");
  EXPECT_EQ(lost.backColor, 0x0080FFu);
  const StatusPaneLook gap = LogGapFilePaneLook("/data/run.DAT", 42);
  EXPECT_EQ(gap.text, "Logging to File /data/run.DAT (the receiver link was lost: a gap of 42 s in the log)");
  EXPECT_EQ(gap.backColor, LogFilePaneLook("/data/run.DAT").backColor);
  const StatusPaneLook silent = SilentLinkPaneLook("Connected Port: /dev/ttyS0 at 9600 baud", 7);
  EXPECT_EQ(silent.text, "Connected Port: /dev/ttyS0 at 9600 baud: No data from the receiver for 7 s");
  EXPECT_EQ(silent.backColor, 0x0080FFu);
}

// Every look takes its text colour and its background from one source: both the status bar's own
// (which follow the desktop's palette) or both the look's, never a fixed text on the bar's colour.
TEST(StatusPaneLook, TextAndBackgroundFromOneSource) {
  const StatusPaneLook looks[] = {
      BatteryPaneLook(1, 1), BatteryPaneLook(1, 2), BatteryPaneLook(1, -1), BatteryPaneLook(1, 0),
      BatteryPaneLook(2, 1), BatteryPaneLook(2, 2), BatteryPaneLook(2, -1), BatteryPaneLook(2, 0),
      LogFilePaneLook(""), LogFilePaneLook("/data/run.DAT"), LinkLostLogFilePaneLook("/data/run.DAT"),
      LogGapFilePaneLook("/data/run.DAT", 3), WithLogFileNote(LogFilePaneLook("/data/run.DAT"), "a note"),
      SilentLinkPaneLook("Connected Port: /dev/ttyS0 at 9600 baud", 7), StatusPaneLook{},
  };
  for (const StatusPaneLook& look : looks)
    EXPECT_EQ(look.textColor == PANE_COLOR_DEFAULT, look.backColor == PANE_COLOR_DEFAULT) << look.text;
}

TEST(StatusPaneLook, ClockText) {
  const std::string text = LocalTimeText(1700000000);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+, \S+ \d\d, 2023 \d\d:\d\d:\d\d)"))) << text;
}

// The day and month names stay English under a user locale with names of its own.
TEST(StatusPaneLook, ClockTextIgnoresTheUsersLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const char* zone = std::getenv("TZ");
  const std::string oldZone = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string text = LocalTimeText(1699963200);  // 2023-11-14 12:00:00 UTC, a Tuesday
  if (zone) setenv("TZ", oldZone.c_str(), 1); else unsetenv("TZ");
  tzset();
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(text, "Tuesday, November 14, 2023 12:00:00");
}

}  // namespace
