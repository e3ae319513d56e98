/*
 * Turns states of the batteries, the log file, the receiver link and a playback into pane text
 * with its colours, and formats the clock. The functions keep no state: each builds a fresh look
 * from its arguments. Two of them start from another log-file look, LogGapFilePaneLook by calling
 * LogFilePaneLook and WithLogFileNote by taking one from its caller.
 */
#include "app/StatusPaneLook.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The lowest byte is red, so kOrange, 0x0080FF, is red 255, green 128, blue 0, and kDarkRed,
// 0x000080, is red 128 alone.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kOrange = 0x0080FF;
constexpr COLORREF kDarkRed = 0x000080;
constexpr COLORREF kGreen = 0x008000;
constexpr COLORREF kLightBlue = 0xFF8080;
constexpr COLORREF kLightGreen = 0x80FF80;

}  // namespace

StatusPaneLook BatteryPaneLook(int battery, int state) {
  // Any number but 1 is labelled as battery 2.
  const bool first = battery == 1;
  switch (state) {
    case 1:
      // On the bar's own background, in the bar's own text colour: white would vanish on a light bar.
      return {first ? "Battery 1 Not Installed" : "Battery 2 Not Installed", PANE_COLOR_DEFAULT, PANE_COLOR_DEFAULT};
    case 2:
      return {first ? "Battery 1 : Starting to Run Down" : "Battery 2: Starting to Run Down", kBlack, kOrange};
    case -1:
      return {first ? "Battery 1 : Time To Replace" : "Battery 2: Time To Replace", kWhite, kDarkRed};
    default:
      return {first ? "Battery 1 : Good" : "Battery 2 : Good", kWhite, kGreen};
  }
}

StatusPaneLook LogFilePaneLook(const std::string& path) {
  if (path.empty()) return {"Log File: None", kWhite, kLightBlue};
  return {"Logging to File " + path, kBlack, kLightGreen};
}

StatusPaneLook LinkLostLogFilePaneLook(const std::string& path) {
  return {"Logging to File " + path + ": the receiver link is lost, nothing is recorded", kBlack, kOrange};
}

StatusPaneLook LogGapFilePaneLook(const std::string& path, int seconds) {
  // Keeps the colours of normal logging, as the file is being written again; only the text grows.
  StatusPaneLook look = LogFilePaneLook(path);
  look.text += " (the receiver link was lost: a gap of " + std::to_string(seconds) + " s in the log)";
  return look;
}

StatusPaneLook WithLogFileNote(StatusPaneLook look, const std::string& note) {
  // Only the text of the given look survives; its colours give way to the warning's.
  return {look.text + " (" + note + ")", kBlack, kOrange};
}

StatusPaneLook SilentLinkPaneLook(const std::string& connected, int seconds, LinkNoise noise, bool serial, int nothingSeconds) {
  const std::string span = std::to_string(seconds) + " s";
  if (noise == LinkNoise::None) return {connected + ": No data from the receiver for " + span, kBlack, kOrange};
  // Two spans are in play here: with seconds 30 and nothingSeconds 12, the pane reports no data
  // for 12 s and no receiver message for 30 s.
  if (noise == LinkNoise::Stopped)
    return {connected + ": No data from the receiver for " + std::to_string(nothingSeconds) + " s (no receiver message for " +
                span + ": the bytes before formed none)",
            kBlack, kOrange};
  // What remains is noise still coming in, where nothingSeconds plays no part.
  return {connected + ": No receiver message for " + span + " (bytes come but form none" +
              (serial ? ": is the baud rate wrong? Auto Baud finds it)" : ")"),
          kBlack, kOrange};
}

StatusPaneLook DroppedLinkPaneLook(const std::string& connected, std::uint64_t bytes) {
  return {connected + ": " + std::to_string(bytes) +
              " bytes from the receiver dropped (more came than the console can take)",
          kBlack, kOrange};
}

StatusPaneLook PlaybackPaneLook(const std::string& path, bool paused) {
  if (!paused) return {"Playback of " + path, kBlack, kLightGreen};
  return {"Playback of " + path + ": paused", kBlack, kOrange};
}

std::string LocalTimeText(std::time_t moment) {
  // English names whatever the user's locale: the pane's text is the program's own, like every
  // other caption (the C library's %A and %B would follow LC_TIME).
  static constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
  std::tm local{};
  localtime_r(&moment, &local);
  std::array<char, 128> buffer{};
  // tm_year counts from 1900, so 124 prints as 2024.
  const int length = std::snprintf(buffer.data(), buffer.size(), "%s, %s %02d, %d %02d:%02d:%02d",
                                   kDays.at(static_cast<std::size_t>(local.tm_wday)),
                                   kMonths.at(static_cast<std::size_t>(local.tm_mon)), local.tm_mday,
                                   local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  // snprintf answers a negative number on failure, which becomes an empty string here. The longest
  // names still fit: "Wednesday, September 30, 2024 23:59:59" takes 38 of the 128 characters.
  return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
}
