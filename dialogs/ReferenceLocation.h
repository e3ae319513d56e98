#pragma once
// The texts of a reference (base) location, without any window: reading the numbers a user typed
// and the "[BASETABLE]ADD" line that stores a location in the receiver's table.
//
// Like the quick start's position, each coordinate goes out as whole degrees, whole minutes and
// seconds, and only the degrees field carries the sign: a coordinate between -1 and 0 degrees has
// "-0" in its degrees field.

#include <optional>
#include <string>

// The number a whole text writes: optional blanks, an optional sign, digits with at most one
// decimal point, optional blanks. Nothing for an empty text, a partial number ("12abc") or one
// that is not finite.
std::optional<double> ParseDecimalText(const std::string& text);
// The same for a whole number (no decimal point).
std::optional<int> ParseWholeText(const std::string& text);

// Ranges of a reference location.
inline constexpr int REFERENCE_MIN_LOCATION = 1;
inline constexpr int REFERENCE_MAX_LOCATION = 200;
inline constexpr double REFERENCE_MAX_LATITUDE = 90.0;
inline constexpr double REFERENCE_MAX_LONGITUDE = 180.0;

// "[BASETABLE]ADD,<location>,<lat d>,<lat m>,<lat s>,<lon d>,<lon m>,<lon s>,<height>\r\n" with
// the seconds and the height written with the given numbers of decimals (the seconds at most 8);
// seconds that round to 60 at that precision carry into the minutes.
std::string FormatBaseTableAdd(int location, double latitude, double longitude, double height, int secondsDecimals,
                               int heightDecimals);
