#pragma once
// Motorola S-record reading for the firmware loaders: one checked line at a time, S3 data joined
// into chunks of contiguous memory, and the software-information block an image carries in its
// S0 records.
//
// The reader keeps one chunk accumulator, one chunk size and one last-error text for the whole
// process: one load at a time uses it, on the GUI thread. It shows nothing itself; the loaders
// fetch the error text (with the number of the line that caused it) and show it.

#include <cstdint>
#include <cstdio>
#include <string>

enum SRecordResult { RS_OK = 0, RS_ERR = 1, RS_EOF = 2 };

// The most characters a line holds before its line end (CR LF or LF alone): what a 127-character
// line buffer takes with a lone LF, and the same room for a line that ends in CR LF.
constexpr int kMaxSRecordLineChars = 126;
// Data bytes of the longest S3 record the reader accepts: 126 characters are a byte count of 61,
// of which 4 are the address and 1 the checksum.
constexpr int kMaxS3DataBytes = (kMaxSRecordLineChars - 4) / 2 - 5;
// The accumulator's room, and so the longest chunk.
constexpr unsigned kChunkCapacity = 2048;

struct SRecord {
  int type = -1;  // 0 to 15 (S0 ... SF); -1 marks a bad line
  int length = 0;  // data bytes
  std::uint32_t address = 0;
  std::uint8_t data[80 + 1] = {};  // the data, then a zero byte
};

struct SRecordChunk {
  std::uint32_t length = 0;
  std::uint32_t startAddress = 0;
  std::uint8_t data[kChunkCapacity] = {};
};

// The 64-byte software-information block, as it stands in the image.
struct SSwInfo {
  std::uint8_t abBlock[64] = {};

  std::uint32_t CrcPointer() const;  // most significant byte first in the block
  int Version(int index) const;       // index 0 to 3: the first to the fourth number
  int SoftwareType() const { return abBlock[7]; }
  std::string Date() const;  // 12 bytes from offset 8, up to the first zero
  std::string Time() const;  // 12 bytes from offset 20
  int ProductType() const { return abBlock[32]; }
  int PrintSelector() const { return abBlock[35]; }
  std::string ProductString() const;  // from offset 36, up to the first zero
};

// Reads and checks the next line (ending in CR LF or LF alone). Blank lines right after an end
// record (S7, S8, S9) are passed over, and blank lines that run to the end of the file end it
// (RS_EOF); any other blank line is an error. A line longer than any record is refused at its
// first character past the longest one, and the rest of it is not read; so are blank lines in a
// row that hold more characters, line ends included, than the longest line with its CR LF.
SRecordResult ReadSRecordLine(std::FILE* file, SRecord& record);
// Reads records until a chunk of contiguous S3 data is ready. RS_EOF at the end of the file or
// at the S0 record that starts the next image.
SRecordResult ReadNextChunk(std::FILE* file, SRecordChunk& chunk);
// Empties the accumulator; the chunk size and the error text stay.
void ResetChunkReader();
// At most 2048 less one S3 record's data, so that a record always fits the accumulator.
void SetChunkSize(int bytes);
int GetChunkSize();

// The last error's text, as the reader set it.
std::string GetSRecordError();
// The 1-based number of the line that caused the last error (0 when it had none, such as an
// unreadable file).
int GetSRecordErrorLine();
// The last error for the user: its text without the line end, and "(line %d)" when it has one.
std::string GetSRecordErrorReport();
// The same, naming the file it was met in: "Bad S-Record in file '<path>': <report>".
std::string GetSRecordErrorReport(const std::string& path);

// From the file's position: reads the S0 records up to the first other record, finds the marker
// record "TVX SWINFO VER nnn" and joins the data of the S0 records after it. 1 when a block was
// found (copied to out when given; printed when print is set and its print selector is 0 or 1),
// else 0.
int ReadSwInfo(std::FILE* file, SSwInfo* out, bool print);
// The block as the diagnostic lines PrintSwInfo writes to standard output.
std::string FormatSwInfo(const std::string& header, const SSwInfo& info);
void PrintSwInfo(const std::string& header, const SSwInfo& info);

// 1 when the block at the file's position names "PIO" (or "GNSS") in its product string.
int IsPioImage(std::FILE* file);
int IsGnssImage(std::FILE* file);
