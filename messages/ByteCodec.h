#pragma once
// Byte codec of the receiver's data, its CRC-16 and the small text helpers shared by the
// views, dialogs, terminal and loaders.
//
// Receiver data is little-endian. Every reader and writer assembles or splits values byte by byte,
// so nothing depends on the host's byte order. A reader takes a cursor (pointer to the next unread
// byte) by reference and advances it by the width it read; a writer takes the next free byte and
// returns the pointer just past what it wrote. Neither checks bounds: callers make sure the bytes
// are there (message decoders go through the bounded cursor of KivoMessageBase.h instead).

#include <cstddef>
#include <cstdint>
#include <string>

// Little-endian readers.
std::uint8_t ReadU8(const std::uint8_t*& cursor);
std::uint16_t ReadU16(const std::uint8_t*& cursor);
std::uint32_t ReadU32(const std::uint8_t*& cursor);
std::int8_t ReadI8(const std::uint8_t*& cursor);
std::int16_t ReadI16(const std::uint8_t*& cursor);
std::int32_t ReadI32(const std::uint8_t*& cursor);
float ReadFloat(const std::uint8_t*& cursor);
double ReadDouble(const std::uint8_t*& cursor);
// Copies the three raw bytes of a signed 24-bit little-endian value; Int24ToInt makes the number.
void ReadI24(const std::uint8_t*& cursor, std::uint8_t out[3]);
// Bit 23 is the sign.
std::int32_t Int24ToInt(const std::uint8_t bytes[3]);

// Big-endian readers.
std::uint8_t ReadU8BE(const std::uint8_t*& cursor);
std::uint16_t ReadU16BE(const std::uint8_t*& cursor);
std::uint32_t ReadU32BE(const std::uint8_t*& cursor);

// Little-endian writers.
std::uint8_t* WriteU8(std::uint8_t* out, std::uint8_t value);
std::uint8_t* WriteI8(std::uint8_t* out, std::int8_t value);
std::uint8_t* WriteU16(std::uint8_t* out, std::uint16_t value);
std::uint8_t* WriteI16(std::uint8_t* out, std::int16_t value);
std::uint8_t* WriteU32(std::uint8_t* out, std::uint32_t value);
std::uint8_t* WriteI32(std::uint8_t* out, std::int32_t value);
// Narrows to single precision first.
std::uint8_t* WriteFloat(std::uint8_t* out, double value);
std::uint8_t* WriteDouble(std::uint8_t* out, double value);

// Big-endian writers.
std::uint8_t* WriteU8BE(std::uint8_t* out, std::uint8_t value);
std::uint8_t* WriteI8BE(std::uint8_t* out, std::int8_t value);
std::uint8_t* WriteU16BE(std::uint8_t* out, std::uint16_t value);
std::uint8_t* WriteI16BE(std::uint8_t* out, std::int16_t value);
std::uint8_t* WriteU32BE(std::uint8_t* out, std::uint32_t value);
std::uint8_t* WriteI32BE(std::uint8_t* out, std::int32_t value);
std::uint8_t* WriteFloatBE(std::uint8_t* out, double value);
std::uint8_t* WriteDoubleBE(std::uint8_t* out, double value);

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit first, no reflection,
// no final XOR. "123456789" gives 0x31C3; no bytes give 0.
std::uint16_t ComputeCrc16(const std::uint8_t* data, std::size_t count);

// printf-style formatting into a new string. Numbers follow the process's numeric locale, which
// the program keeps at "C".
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Field number index of a receiver's ASCII reply: spaces are dropped, "," and "]" start the next
// field (the keyword less its "]" is field -1), CR, LF or "*" end the reply. A missing field is "".
std::string GetAsciiField(std::string reply, int index);

// Splits the magnitude of an angle into whole degrees, whole minutes and seconds (the caller
// supplies the hemisphere). False, outputs untouched, unless -360 < degrees < 360.
bool DegreesToDms(double degrees, int* d, int* m, double* s);

// The same split for printing the seconds with that many decimals (0 to 8): the seconds are
// rounded to the printed precision first, so that seconds which would print as 60 carry into the
// minutes and 60 minutes into the degrees (10° 59' 59.99997" prints as 11° 00' 0.0000" with
// four decimals). False, outputs untouched, for a value that is not finite or not within
// -360 < degrees < 360, and for another number of decimals.
bool DegreesToDmsRounded(double degrees, int decimals, int* d, int* m, double* s);

// The split into whole degrees and minutes, the minutes rounded to that many decimals (0 to 8)
// first so that 60 of them carry into the degrees; refuses as DegreesToDmsRounded does.
bool DegreesToDmRounded(double degrees, int decimals, int* d, double* m);

// d + |m|/60 + |s|/3600.
double DmsToDegrees(int d, int m, double s);

// Base-10 value: leading white space, optional sign, digits up to the first non-digit; 0 without
// digits; saturates at the 32-bit range.
int StringToInt(const std::string& text);
