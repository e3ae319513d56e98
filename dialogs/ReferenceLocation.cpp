#include "dialogs/ReferenceLocation.h"

#include <charconv>
#include <cmath>

#include "dialogs/QuickStartPosition.h"
#include "messages/ByteCodec.h"

namespace {

// The text without its leading and trailing blanks (and tabs).
std::string_view Trimmed(const std::string& text) {
  std::string_view view(text);
  while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
  return view;
}

}  // namespace

std::optional<double> ParseDecimalText(const std::string& text) {
  std::string_view view = Trimmed(text);
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  if (view.empty()) return std::nullopt;
  // Digits and one point only: no exponent, no "inf" or "nan".
  int points = 0, digits = 0;
  for (std::size_t i = 0; i < view.size(); ++i) {
    const char c = view[i];
    if (c == '-' && i == 0) continue;
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return std::nullopt;
  }
  if (points > 1 || digits == 0) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseWholeText(const std::string& text) {
  std::string_view view = Trimmed(text);
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  if (view.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return value;
}

namespace {

// A coordinate as the line writes it: the degrees field with the sign ("-0" between -1 and 0),
// the minutes, and the seconds rounded to the decimals written, carried so they never read 60.
// The editor checked the coordinate; one that cannot be split goes out as 0.
SplitCoordinate SplitForBaseTable(double degrees, int secondsDecimals) {
  SplitCoordinate split;
  DegreesToDmsRounded(degrees, secondsDecimals, &split.nDegrees, &split.nMinutes, &split.dSeconds);
  split.strDegrees = (degrees < 0 ? "-" : "") + std::to_string(split.nDegrees);
  if (degrees < 0) split.nDegrees = -split.nDegrees;
  return split;
}

}  // namespace

std::string FormatBaseTableAdd(int location, double latitude, double longitude, double height, int secondsDecimals,
                               int heightDecimals) {
  const SplitCoordinate lat = SplitForBaseTable(latitude, secondsDecimals);
  const SplitCoordinate lon = SplitForBaseTable(longitude, secondsDecimals);
  return FormatString("[BASETABLE]ADD,%d,%s,%d,%1.*f,%s,%d,%1.*f,%1.*f\r\n", location, lat.strDegrees.c_str(),
                      lat.nMinutes, secondsDecimals, lat.dSeconds, lon.strDegrees.c_str(), lon.nMinutes,
                      secondsDecimals, lon.dSeconds, heightDecimals, height);
}
