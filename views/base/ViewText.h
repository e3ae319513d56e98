#pragma once
// Texts that more than one view shows the same way.

#include <QString>

#include <string>

// UTF-8 text from below the GUI as the GUI's text.
QString ViewText(const std::string& text);

// "N  45° 07' 24.4441\"": the hemisphere's letter (the positive one only above 0), degrees,
// minutes and seconds to four decimals, carried so that the seconds never read 60. Empty for an
// angle that is not finite or not within -360..360 degrees: no coordinate rather than a false one.
QString AngleText(double degrees, char positive, char negative);

// The value in a printf format with one floating-point field ("%.4f"); empty when the value is not
// a finite number.
QString NumberText(const char* format, double value);

// The value followed by its unit (" m"); nothing at all when there is no value to show.
QString WithUnit(const QString& value, const char* unit);

// What a view shows in place of the values of a message the receiver stopped sending while its
// link lives on: "Stale: no [PVT1B] from the receiver".
QString StaleMessageText(const std::string& name);

// What a view that opens again shows in place of the values it had before it was closed.
inline constexpr const char* WAITING_TEXT = "Waiting for the receiver";
