#include "loaders/protocol/SRecordReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "messages/ByteCodec.h"

namespace {

// The software-information block is gathered in a buffer of this size; data beyond it is dropped.
constexpr std::size_t kSwInfoBuffer = 1024;
constexpr char kSwInfoMarker[] = "TVX SWINFO VER ";
constexpr std::size_t kSwInfoMarkerLength = sizeof kSwInfoMarker - 1;

SRecordChunk g_accumulator;
int g_nChunkSize = 256;
std::string g_strError;
int g_nErrorLine = 0;
// Where the last end record (S7, S8 or S9) read ended: blank lines from there on are skipped.
std::FILE* g_pEndRecordFile = nullptr;
long g_nEndRecordEnd = -1;

// The 1-based number of the line that starts at offset in the file; the file's position stays.
int LineNumberAt(std::FILE* file, long offset) {
  const long here = std::ftell(file);
  if (offset < 0 || here < 0 || std::fseek(file, 0, SEEK_SET) != 0) return 0;
  int line = 1;
  for (long i = 0; i < offset; ++i) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::clearerr(file);
  std::fseek(file, here, SEEK_SET);
  return line;
}

void SetError(std::string text, int line) {
  g_strError = std::move(text);
  g_nErrorLine = line;
}

int AddressBytes(int type) {
  switch (type) {
    case 0:
    case 1:
    case 9: return 2;
    case 2:
    case 8: return 3;
    case 3:
    case 7: return 4;
    default: return 0;
  }
}

int HexValue(char c) {
  // Only hexadecimal digits reach here.
  return c > '9' ? std::toupper(static_cast<unsigned char>(c)) - 55 : c - '0';
}

void TakeChunk(SRecordChunk& out, unsigned max) {
  const std::uint32_t n = std::min<std::uint32_t>(max, g_accumulator.length);
  out.length = n;
  out.startAddress = g_accumulator.startAddress;
  std::memcpy(out.data, g_accumulator.data, n);
  g_accumulator.startAddress += n;
  g_accumulator.length -= n;
  std::memmove(g_accumulator.data, g_accumulator.data + n, g_accumulator.length);
}

bool AppendRecord(const SRecord& record, int line) {
  if (g_accumulator.length == 0) {
    g_accumulator.startAddress = record.address;
  } else if (g_accumulator.startAddress + g_accumulator.length != record.address) {
    SetError("Error! - gap or overlap", line);
    return false;
  }
  if (g_accumulator.length + static_cast<std::uint32_t>(record.length) > kChunkCapacity) {
    // Cannot happen with the chunk sizes SetChunkSize admits; guards the accumulator all the same.
    SetError("Error! - gap or overlap", line);
    return false;
  }
  std::memcpy(g_accumulator.data + g_accumulator.length, record.data, static_cast<std::size_t>(record.length));
  g_accumulator.length += static_cast<std::uint32_t>(record.length);
  return true;
}

// One line of the file: its characters before the line end, up to the first one that makes it
// longer than any record.
struct SLine {
  char text[kMaxSRecordLineChars + 2] = {};
  long total = 0;
  bool read = false;  // anything at all, a lone line feed included
  bool tooLong = false;  // reading stopped inside the line, at the first character past the limit
};

// Reads up to and including the next line feed (or to the end of the file), but never further
// into a line than the first character past the longest record: a file without line ends (a raw
// flash dump, a picked log) is refused after that many bytes instead of being read whole.
SLine ReadLine(std::FILE* file) {
  SLine line;
  int c;
  while ((c = std::getc(file)) != EOF) {
    line.read = true;
    if (c == '\n') break;
    line.text[line.total++] = static_cast<char>(c);
    // The longest record may still be followed by the CR of its line end.
    if (line.total > kMaxSRecordLineChars && (line.total > kMaxSRecordLineChars + 1 || c != '\r')) {
      line.tooLong = true;
      return line;
    }
  }
  // A CR before the line feed belongs to the line end.
  if (line.total > 0 && line.text[line.total - 1] == '\r') line.text[--line.total] = '\0';
  return line;
}

bool IsBlank(const SLine& line) {
  if (line.tooLong) return false;
  for (long i = 0; i < line.total; ++i)
    if (line.text[i] != ' ' && line.text[i] != '\t' && line.text[i] != '\r') return false;
  return true;
}

// Blank lines in a row hold no more characters, line ends included, than the longest line with
// its CR LF: a file of nothing but line ends is refused there instead of being read to its end.
constexpr long kMaxBlankRun = kMaxSRecordLineChars + 2;

enum class EBlanks { Ended, More, TooMany };

// Whether nothing but blanks and line ends is left in the file, reading at most room more
// characters; the position moves to the file's end when so.
EBlanks OnlyBlanksLeft(std::FILE* file, long room) {
  const long here = std::ftell(file);
  int c;
  for (long read = 0; (c = std::getc(file)) != EOF; ++read) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      std::fseek(file, here, SEEK_SET);
      return EBlanks::More;
    }
    if (read >= room) return EBlanks::TooMany;
  }
  return EBlanks::Ended;
}

// The first character of a line as the error names it: itself when it can be seen, else its code.
std::string Visible(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isgraph(u) ? std::string(1, c) : FormatString("0x%02X", u);
}

// ReadSRecordLine, also answering where the line started in the file.
SRecordResult ReadRecord(std::FILE* file, SRecord& record, long& lineStart) {
  lineStart = std::ftell(file);
  const long runStart = lineStart;
  SLine read = ReadLine(file);
  // Blank lines after an image's end record are common; they are passed over.
  while (read.read && IsBlank(read) && file == g_pEndRecordFile && lineStart == g_nEndRecordEnd &&
         std::ftell(file) - runStart <= kMaxBlankRun) {
    lineStart = g_nEndRecordEnd = std::ftell(file);
    read = ReadLine(file);
  }
  if (!read.read) {
    if (std::feof(file) && !std::ferror(file)) return RS_EOF;
    SetError(std::ferror(file) ? "Can't read input" : "can't do fgets", 0);
    record.type = -1;
    return RS_ERR;
  }
  const auto lineNumber = [&] { return LineNumberAt(file, lineStart); };
  const auto refuse = [&](std::string text) {
    SetError(std::move(text), lineNumber());
    record.type = -1;
    record.length = 0;
    return RS_ERR;
  };
  if (IsBlank(read)) {
    // So are blank lines at the end of a file.
    const long room = kMaxBlankRun - (std::ftell(file) - runStart);
    const EBlanks left = room < 0 ? EBlanks::TooMany : OnlyBlanksLeft(file, room);
    if (left == EBlanks::Ended) return RS_EOF;
    if (left == EBlanks::More) return refuse("Blank line between records");
    lineStart = runStart;
    return refuse(FormatString("Blank lines too long: more than %ld characters in a row", kMaxBlankRun));
  }
  if (read.tooLong)
    return refuse(FormatString("Line too long: more than %d characters", kMaxSRecordLineChars));
  const char* line = read.text;
  const int n = static_cast<int>(read.total);
  if (line[0] != 'S') return refuse("Invalid first character: " + Visible(line[0]));
  bool bad = false;
  for (int i = 1; i < n; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) {
      SetError("Illegal character in input\n", lineNumber());
      bad = true;
    }
  }
  if (bad) {
    record.type = -1;
    record.length = 0;
    return RS_ERR;
  }
  const int type = n > 1 ? HexValue(line[1]) : -1;

  std::uint8_t bytes[kMaxSRecordLineChars / 2] = {};
  int count = 0;
  std::uint8_t sum = 0;
  for (int i = 2; i + 1 < n; i += 2) {
    bytes[count] = static_cast<std::uint8_t>(HexValue(line[i]) << 4 | HexValue(line[i + 1]));
    sum = static_cast<std::uint8_t>(sum + bytes[count]);
    ++count;
  }
  if (sum != 0xFF) {
    SetError("Checksum error\n", lineNumber());
    bad = true;
  }
  const int byteCount = count > 0 ? static_cast<std::int8_t>(bytes[0]) : 0;
  if (n != 2 * byteCount + 4) {
    SetError(FormatString("Length error !  Is %d, S/b %d\n", n, 2 * byteCount + 4), lineNumber());
    bad = true;
  }
  const int addressBytes = AddressBytes(type);
  const int dataLength = byteCount - addressBytes - 1;
  if (bad || type < 0 || dataLength < 0) {
    if (!bad) SetError(FormatString("Length error !  Is %d, S/b %d\n", n, 2 * byteCount + 4), lineNumber());
    record.type = -1;
    record.length = 0;
    return RS_ERR;
  }
  // A good line held count + 1 bytes, so every index below lies within what was decoded.
  record.type = type;
  record.address = 0;
  for (int i = 0; i < addressBytes; ++i) record.address = record.address << 8 | bytes[1 + i];
  record.length = dataLength;
  std::memcpy(record.data, bytes + 1 + addressBytes, static_cast<std::size_t>(dataLength));
  record.data[dataLength] = 0;
  if (type >= 7 && type <= 9) {
    g_pEndRecordFile = file;
    g_nEndRecordEnd = std::ftell(file);
  }
  return RS_OK;
}

int ProductStringContains(std::FILE* file, const char* word) {
  SSwInfo info;
  if (!ReadSwInfo(file, &info, true)) return 0;
  return info.ProductString().find(word) != std::string::npos ? 1 : 0;
}

std::string BoundedText(const std::uint8_t* bytes, std::size_t size) {
  const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

}  // namespace

std::uint32_t SSwInfo::CrcPointer() const {
  return std::uint32_t{abBlock[0]} << 24 | std::uint32_t{abBlock[1]} << 16 | std::uint32_t{abBlock[2]} << 8 |
         abBlock[3];
}

int SSwInfo::Version(int index) const {
  switch (index) {
    case 0: return abBlock[4];
    case 1: return abBlock[5];
    case 2: return abBlock[6];
    case 3: return abBlock[33];
    default: return 0;
  }
}

std::string SSwInfo::Date() const { return BoundedText(abBlock + 8, 12); }
std::string SSwInfo::Time() const { return BoundedText(abBlock + 20, 12); }
std::string SSwInfo::ProductString() const { return BoundedText(abBlock + 36, 28); }

SRecordResult ReadSRecordLine(std::FILE* file, SRecord& record) {
  long lineStart = 0;
  return ReadRecord(file, record, lineStart);
}

SRecordResult ReadNextChunk(std::FILE* file, SRecordChunk& chunk) {
  for (;;) {
    SRecord record;
    long lineStart = 0;
    const SRecordResult result = ReadRecord(file, record, lineStart);
    if (result == RS_ERR) return RS_ERR;
    if (result == RS_EOF || record.type == 7) {
      if (g_accumulator.length == 0) return RS_EOF;
      TakeChunk(chunk, kChunkCapacity);
      return RS_OK;
    }
    if (record.type == 0) {
      if (g_accumulator.startAddress != 0) return RS_EOF;  // the next image begins
      continue;
    }
    if (record.type != 3) continue;
    const std::uint32_t end = g_accumulator.startAddress + g_accumulator.length;
    if (record.address < end) {
      SetError(FormatString("overlap in srecord at address %x", record.address), LineNumberAt(file, lineStart));
      return RS_ERR;
    }
    if (record.address > end && g_accumulator.length > 0) {
      TakeChunk(chunk, kChunkCapacity);
      return AppendRecord(record, LineNumberAt(file, lineStart)) ? RS_OK : RS_ERR;
    }
    // Only a failure needs the line's number, so it is counted only then.
    if (!AppendRecord(record, 0)) {
      g_nErrorLine = LineNumberAt(file, lineStart);
      return RS_ERR;
    }
    if (g_accumulator.length >= static_cast<std::uint32_t>(g_nChunkSize)) {
      TakeChunk(chunk, kChunkCapacity);
      return RS_OK;
    }
  }
}

void ResetChunkReader() {
  g_accumulator.length = 0;
  g_accumulator.startAddress = 0;
}

void SetChunkSize(int bytes) {
  g_nChunkSize = std::clamp(bytes, 1, static_cast<int>(kChunkCapacity) - kMaxS3DataBytes);
}

int GetChunkSize() { return g_nChunkSize; }

std::string GetSRecordError() { return g_strError; }

int GetSRecordErrorLine() { return g_nErrorLine; }

std::string GetSRecordErrorReport() {
  std::string text = g_strError;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (g_nErrorLine > 0) text += FormatString(" (line %d)", g_nErrorLine);
  return text;
}

std::string GetSRecordErrorReport(const std::string& path) {
  return FormatString("Bad S-Record in file '%s': %s", path.c_str(), GetSRecordErrorReport().c_str());
}

int ReadSwInfo(std::FILE* file, SSwInfo* out, bool print) {
  std::string header;
  bool haveMarker = false;
  std::uint8_t block[kSwInfoBuffer] = {};
  std::size_t blockLength = 0;
  bool haveInfo = false;
  for (;;) {
    SRecord record;
    if (ReadSRecordLine(file, record) != RS_OK || record.type != 0) break;
    if (!haveMarker) {
      const auto length = static_cast<std::size_t>(record.length);
      if (length >= kSwInfoMarkerLength && record.data[length - 1] == 0 &&
          std::memcmp(record.data, kSwInfoMarker, kSwInfoMarkerLength) == 0) {
        haveMarker = true;
        header = BoundedText(record.data, length);
      }
      continue;
    }
    haveInfo = true;
    const std::size_t room = kSwInfoBuffer - blockLength;
    const std::size_t take = std::min(room, static_cast<std::size_t>(record.length));
    std::memcpy(block + blockLength, record.data, take);
    blockLength += take;
  }
  if (!haveInfo) return 0;
  SSwInfo info;
  std::memcpy(info.abBlock, block, sizeof info.abBlock);
  info.abBlock[63] = 0;
  if (print && info.PrintSelector() <= 1) PrintSwInfo(header, info);
  if (out) *out = info;
  return 1;
}

std::string FormatSwInfo(const std::string& header, const SSwInfo& info) {
  std::string text = "\n";
  text += header + "\n";
  text += "Product String: " + info.ProductString() + "\n";
  text += FormatString("Version: %d.%d.%d.%d, ", info.Version(0), info.Version(1), info.Version(2), info.Version(3));
  text += info.Date() + " " + info.Time() + "\n";
  text += FormatString("Product Type: %d\n", info.ProductType());
  text += FormatString("Software Type: %d\n", info.SoftwareType());
  text += FormatString("Crc Ptr: 0x%08lX\n", static_cast<unsigned long>(info.CrcPointer()));
  text += "\n";
  return text;
}

void PrintSwInfo(const std::string& header, const SSwInfo& info) { std::cout << FormatSwInfo(header, info); }

int IsPioImage(std::FILE* file) { return ProductStringContains(file, "PIO"); }

int IsGnssImage(std::FILE* file) { return ProductStringContains(file, "GNSS"); }
