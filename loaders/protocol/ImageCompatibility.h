#pragma once
// Whether the PIO images of a multi-image file suit the receiver's PIO hardware: production
// receivers (serial number 11000 and above) take images whose third version number is odd,
// engineering ones even; without a serial number the images must match the parity of the PIO
// versions the receiver holds.

#include <array>
#include <string>

class CLoaderLog;

// 0: no PIO version in the text, 1: even, 2: odd.
int GetPioVersionParity(const std::string& text);

// The texts of the five DISK rows and the five NVRAM rows (the receiver's version texts). Traces
// its findings to the user trace and answers true when the images do not fit: the caller warns.
bool CheckImageCompatibility(const std::array<std::string, 5>& diskRows, const std::array<std::string, 5>& nvramRows,
                             bool bSerialNumber, int nSerialNumber, CLoaderLog& log);

// The warning shown when they do not fit: caption and text.
inline constexpr const char* kImageMismatchCaption = "Download Image Hardware Version Mis-Match!";
inline constexpr const char* kImageMismatchText =
    "Warning! - The PIO images in the download file are not compatible with the receiver hardware."
    "\nLoading either could possibly render the receiver unable to communicate."
    "\nPress START if you want to continue anyway, or CLOSE to exit and try another unified image file.";
