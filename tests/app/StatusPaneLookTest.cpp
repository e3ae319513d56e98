#include <gtest/gtest.h>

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
      {1, 1, "Battery 1 Not Installed", 0xFFFFFF, PANE_COLOR_DEFAULT},
      {1, 2, "Battery 1 : Starting to Run Down", 0x000000, 0x0080FF},
      {1, -1, "Battery 1 : Time To Replace", 0xFFFFFF, 0x000080},
      {1, 0, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {1, 3, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {1, 100, "Battery 1 : Good", 0xFFFFFF, 0x008000},
      {2, 1, "Battery 2 Not Installed", 0xFFFFFF, PANE_COLOR_DEFAULT},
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

TEST(StatusPaneLook, ClockText) {
  const std::string text = LocalTimeText(1700000000);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+, \S+ \d\d, 2023 \d\d:\d\d:\d\d)"))) << text;
}

}  // namespace
