/*
 * Loads a height grid in stages, each refusing the file before the next depends on it: open, fixed
 * header, size and spacing limits, raw block, then height by height into whole centimetres. A
 * refusal goes through Fail, which keeps the text and gives Open its false result. Because
 * m_content is replaced as soon as the header passes, the accessors can describe a file whose
 * heights were refused; Content is complete only after Open returned true.
 */
#include "loaders/protocol/HeightMap.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "messages/ByteCodec.h"
#include "platform/RegularFile.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 44;
constexpr double kMinSpacing = 0.00001;
constexpr const char* kCannotOpen = "Unable to open the file !!!";
constexpr const char* kInvalidFile = "Invalid file !!!";
constexpr const char* kFileIoError = "File IO Error, please check if your geoid99 file is valid";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// "Invalid file !!!" with the file and why, as the refusal of a file that does not open names them.
std::string InvalidFileText(const std::string& path, const std::string& reason) {
  return std::string(kInvalidFile).append(" ").append(path).append(reason);
}

}  // namespace

bool IsFileError(std::FILE* file) { return file && std::ferror(file); }

bool CHeightMap::Fail(std::string text) {
  m_strError = std::move(text);
  return false;
}

bool CHeightMap::Open(const std::string& path) {
  m_strError.clear();
  // m_content is left alone here, so a file refused before its header is accepted leaves the
  // previous values readable while HeaderRead is false.
  m_bHeaderRead = false;
  m_bMissing = false;
  const OpenedFile opened = OpenRegularFile(path);
  std::unique_ptr<std::FILE, FileCloser> file(opened.file);
  if (!file) {
    m_bMissing = opened.error == ENOENT;
    return Fail(std::string(kCannotOpen).append(" ").append(CannotOpenText(path, opened)));
  }
  std::uint8_t header[kFileHeaderBytes];
  if (const std::size_t got = std::fread(header, 1, sizeof header, file.get()); got != sizeof header) {
    // Tested before the empty case, since a read error can also deliver 0 bytes.
    if (IsFileError(file.get())) return Fail(kFileIoError);
    if (got == 0) return Fail(InvalidFileText(path, " is empty."));
    return Fail(InvalidFileText(path, FormatString(" holds %zu bytes, less than the %zu-byte header of a height map.",
                                                   got, kFileHeaderBytes)));
  }

  SBulkContent content;
  content.nDataId = BULK_USER_HEIGHT_MAP;
  const std::uint8_t* p = header;
  // Four doubles and three 32-bit integers, 32 + 12 bytes, use up the 44-byte header exactly, so
  // the order of these reads is the file's layout.
  for (double& value : content.adHeader) value = ReadDouble(p);
  content.nRows = ReadI32(p);
  content.nColumns = ReadI32(p);
  const std::int32_t kind = ReadI32(p);
  if (content.nRows <= 0 || content.nColumns <= 0 || kind != 1)
    return Fail(InvalidFileText(path, FormatString(": its header gives %d rows, %d columns and kind %d, where a height "
                                                   "map has rows and columns above 0 and kind 1.",
                                                   content.nRows, content.nColumns, kind)));
  // Must precede the checks below: TotalPoints and the spacing accessors read m_content, not the
  // local copy.
  m_content = content;
  m_bHeaderRead = true;

  // Both dimensions are positive 32-bit values, so their product fits 64 bits without wrapping.
  const std::int64_t points = TotalPoints();
  // Checked before the buffer is sized, which keeps a header's claim from asking for more than
  // 262,000 x 4 bytes.
  if (points > kMaxHeightMapPoints) return Fail("Total points must not exceed 262,000 !!!");
  // The absolute value lets a negative spacing pass. NaN compares false with the minimum, so only
  // the isfinite tests catch it.
  if (std::fabs(LatitudeSpacing()) < kMinSpacing || std::fabs(LongitudeSpacing()) < kMinSpacing ||
      !std::isfinite(LatitudeSpacing()) || !std::isfinite(LongitudeSpacing()))
    return Fail(InvalidFileText(path, FormatString(": its spacing is %.8f by %.8f degrees, where a height map's is "
                                                   "at least %.5f.",
                                                   LatitudeSpacing(), LongitudeSpacing(), kMinSpacing)));

  std::vector<std::uint8_t> raw(static_cast<std::size_t>(points) * 4);
  if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size()) {
    if (IsFileError(file.get())) return Fail(kFileIoError);
    return Fail(FormatString("File too short: its header announces %lld heights !!!", static_cast<long long>(points)));
  }

  m_content.heights.resize(static_cast<std::size_t>(points));
  p = raw.data();
  for (std::int64_t i = 0; i < points; ++i) {
    const float metres = ReadFloat(p);
    // Cuts toward zero and does not round: 12.345 m becomes 1234, and -1.239 m becomes -123.
    const double centimetres = std::trunc(static_cast<double>(metres) * 100.0);
    // Heights lie row by row, counted from 0: with 5 columns, i = 7 is row 1, column 2.
    const int row = static_cast<int>(i / m_content.nColumns);
    const int column = static_cast<int>(i % m_content.nColumns);
    if (!std::isfinite(metres))
      return Fail(FormatString("Height at row %d, column %d is not a finite number !!!", row, column));
    // The limits are those of int16_t, applied after the cut: 327 m gives 32700 and fits, 328 m
    // gives 32800 and is refused.
    if (centimetres < -32768.0 || centimetres > 32767.0)
      return Fail(FormatString("Height %.2f m at row %d, column %d is out of range !!!", static_cast<double>(metres),
                               row, column));
    m_content.heights[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(centimetres);
  }
  return true;
}
