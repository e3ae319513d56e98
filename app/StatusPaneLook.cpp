#include "app/StatusPaneLook.h"

#include <array>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kOrange = 0x0080FF;
constexpr COLORREF kDarkRed = 0x000080;
constexpr COLORREF kGreen = 0x008000;
constexpr COLORREF kLightBlue = 0xFF8080;
constexpr COLORREF kLightGreen = 0x80FF80;

}  // namespace

StatusPaneLook BatteryPaneLook(int battery, int state) {
  const bool first = battery == 1;
  switch (state) {
    case 1:
      return {first ? "Battery 1 Not Installed" : "Battery 2 Not Installed", kWhite, PANE_COLOR_DEFAULT};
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

std::string LocalTimeText(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  std::array<char, 128> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%A, %B %d, %Y %H:%M:%S", &local);
  return std::string(buffer.data(), length);
}
