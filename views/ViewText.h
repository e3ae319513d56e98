#pragma once
// Texts that more than one view shows the same way.

#include <QString>

#include <string>

// UTF-8 text from below the GUI as the GUI's text.
QString ViewText(const std::string& text);

// "N  45° 07' 24.4441\"": the hemisphere's letter (the positive one only above 0), degrees,
// minutes and seconds.
QString AngleText(double degrees, char positive, char negative);
