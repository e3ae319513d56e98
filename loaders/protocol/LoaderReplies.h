#pragma once
// Reading the receiver's text replies that steer the firmware loaders, and the baud cycles of their
// searches. Every reader takes the text after the reply's bracketed name and reads it as a
// string, never past its end.

#include <string>
#include <string_view>
#include <vector>

// The ping cycle of a load: 115200, 57600, 38400, 19200, 9600, 4800, then 115200 again. A baud
// outside the cycle joins it at the next lower member (below 4800: at 115200); a baud of 0 or
// less is unknown and starts the cycle at 115200.
int NextBaudRate(int baud);
// The identification's search downward: 115200 -> 57600 -> 19200 -> 9600 -> 4800 -> 0 (the end);
// every other baud ends the search (0).
int NextLowerBaudRate(int baud);
// A baud the loaders may use: above 0 (-1 stands for no port opened yet).
constexpr bool IsKnownBaud(int baud) { return baud > 0; }

// Upper-cases an 8-bit text in place (the C locale's rule); answers its length.
int ToUpperInPlace(std::string& text);

// Splits at blanks, tabs, CR, LF, commas, slashes and semicolons, dropping empty fields; at most
// maxFields fields. Both loaders split their text replies with it.
std::vector<std::string> SplitFields(std::string_view text, std::size_t maxFields = 32);

// A "[BOOTLOADA]" reply handing over to the boot loader: its first two fields, upper-cased, are
// "PING" and "NAV_PROG".
bool IsBootloadAPingNavProg(std::string_view text);

// A "[VERSION]" reply naming a boot block: the name ("BOOT1" or "BOOT2", upper-cased) and the
// version text after the first blank that follows it, up to the next comma. Scans at most
// maxScan characters. Empty name when the reply names neither.
struct SBootVersion {
  std::string strName;
  std::string strVersion;
};
SBootVersion DecodeBootVersion(std::string_view text, std::size_t maxScan);

// Major, minor and build of a version text read as "%d.%d.%d"; numbers not read are 0.
struct SVersionNumbers {
  int nMajor = 0;
  int nMinor = 0;
  int nBuild = 0;
};
SVersionNumbers ParseVersionNumbers(std::string_view version);

// Whether the named boot block has the long receive buffer: a version ending in a letter always;
// BOOT1 from 1.1.5 and BOOT2 from 0.7.3 on; an empty version or any other name never.
bool IsLongBufferVersion(const SBootVersion& version);

// A "[PRODUCTINFO]" reply: its first blank-delimited word split at commas into the product name
// and the field after it; the product kind (0 unknown, 1 CALDERIX, 2 VERILON or 7150, 3 PENTREL
// or 7140) and the serial number at the start of the second field, when it holds one.
struct SProductInfo {
  std::string strName;
  std::string strSecondField;
  int nProduct = 0;
  bool bHasSerialNumber = false;
  int nSerialNumber = 0;
};
SProductInfo ParseProductInfo(std::string_view text);
