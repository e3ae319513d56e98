#pragma once
// A user-defined height map file: a 44-byte little-endian header (southmost latitude, westmost
// longitude, latitude spacing, longitude spacing as float64; rows, columns and kind as int32, kind
// 1 meaning float32 heights), then rows x columns float32 heights in metres. Open reads and checks
// the whole file, so an upload never meets a short file, a read error or a height it cannot send.

#include <cstdint>
#include <cstdio>
#include <string>

#include "loaders/protocol/BulkLoad.h"

constexpr std::int64_t kMaxHeightMapPoints = 262000;

// A grid file is open and its error indicator is on.
bool IsFileError(std::FILE* file);

class CHeightMap {
 public:
  // Reads and checks the file (a regular file only: a pipe or a device is refused unread). False
  // with the text for the dialog's status field when it does not open, is short, has a bad
  // header, too many points, or a height that does not fit.
  bool Open(const std::string& path);
  // The text of the last failed Open ("Invalid file !!!" with the file and why, and the others).
  const std::string& Error() const { return m_strError; }
  // False when the header fields were not read (the value fields keep their old texts then).
  bool HeaderRead() const { return m_bHeaderRead; }
  // The last Open failed because nothing has the name (yet: a name may still be being typed).
  bool Missing() const { return m_bMissing; }

  double SouthLatitude() const { return m_content.adHeader[0]; }
  double WestLongitude() const { return m_content.adHeader[1]; }
  double LatitudeSpacing() const { return m_content.adHeader[2]; }
  double LongitudeSpacing() const { return m_content.adHeader[3]; }
  std::int32_t Rows() const { return m_content.nRows; }
  std::int32_t Columns() const { return m_content.nColumns; }
  std::int64_t TotalPoints() const { return std::int64_t{m_content.nRows} * m_content.nColumns; }

  // The upload's content: the header values and the heights in centimetres.
  const SBulkContent& Content() const { return m_content; }

 private:
  bool Fail(std::string text);

  SBulkContent m_content;
  bool m_bHeaderRead = false;
  bool m_bMissing = false;
  std::string m_strError;
};
