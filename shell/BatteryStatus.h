#pragma once
// The state of one battery of the CV-7140 accessory as the receiver words it ("NONE", "LOW",
// "SWITCHED", "GOOD" in a "[BATSTAT]" field), turned into the status the main frame's battery
// panes show (IMainFrameServices::SetBattery1Status and SetBattery2Status). The battery dialog and
// the dashboard both read it from here.

#include <string>

inline constexpr int BATTERY_STATUS_GOOD = 0;
inline constexpr int BATTERY_STATUS_NOT_INSTALLED = 1;
inline constexpr int BATTERY_STATUS_RUNNING_DOWN = 2;
inline constexpr int BATTERY_STATUS_REPLACE = -1;

struct BatteryState {
  int nStatus = BATTERY_STATUS_NOT_INSTALLED;
  // What the state means, to follow the field (" - above threshold; ..."); empty when the field
  // holds none of the words.
  std::string strDescription;
};

// The first of the words NONE, LOW, SWITCHED, GOOD (in that order, upper case only) found
// anywhere in the field decides; a field with none of them reads as not installed.
BatteryState BatteryStateOfText(const std::string& field);
