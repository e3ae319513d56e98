/*
 * Turns the receiver's battery wording into a status and a description by searching a fixed table.
 */
#include "shell/BatteryStatus.h"

#include <array>

BatteryState BatteryStateOfText(const std::string& field) {
  struct Word {
    const char* word;
    const char* description;
    int status;
  };
  static constexpr std::array<Word, 4> kWords = {{
      {"NONE", " - less than 0.9V: no battery installed", BATTERY_STATUS_NOT_INSTALLED},
      {"LOW", " - under voltage threshold; replace battery soon", BATTERY_STATUS_RUNNING_DOWN},
      {"SWITCHED", " - already switched out; replace battery now", BATTERY_STATUS_REPLACE},
      {"GOOD", " - above threshold; battery is operating properly", BATTERY_STATUS_GOOD},
  }};
  // Table order settles a field holding several words: "LOW GOOD" matches LOW first and gives
  // BATTERY_STATUS_RUNNING_DOWN.
  for (const Word& word : kWords)
    if (field.find(word.word) != std::string::npos) return {word.status, word.description};
  return {};
}
