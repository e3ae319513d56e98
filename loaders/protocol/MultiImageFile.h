#pragma once
// A multi-image firmware file for the unified loader: S-record images one after another, each
// opened by its S0 software-information records and closed by its S7 record. The parse records
// where each image starts, the address range of its S3 data and its first S0 records, and then
// picks the images that suit the connected receiver for the five DISK rows.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "loaders/protocol/BootLoaderFrame.h"
#include "loaders/protocol/SRecordReader.h"

class CLoaderLog;


struct SImageEntry {
  static constexpr int kS0Slots = 6;

  std::uint32_t nFileOffset = 0;  // the line of the image's first S0 record
  std::uint32_t nLowestAddress = 0;
  std::uint32_t nHighestAddress = 0;
  std::array<SRecord, kS0Slots> aS0;  // unread slots stay all zero

  // The description pieces, read at their fixed places in the information records.
  std::string ProductText1() const;
  std::string ProductText2() const;
  int VersionNumber(int index) const;  // 0 to 3
  std::string DateText() const;
  std::string TimeText() const;  // both pieces of the time
  bool IsPio() const;

  // "<product 1> <product 2>, vv.vv.vv.vv - <date> <time>"
  std::string RowText() const;
  // "<date> <time>"
  std::string BuildText() const;
  // "<product 1> <product 2>, vv.vv.vv <date> <time>"
  std::string LoadDescription() const;
};

struct SDiskRow {
  std::string strText;
  bool bChecked = false;
};

// The images of the multi-image file parsed last, in file order. One unified load exists at a
// time: the table and the row map below are process-wide and refilled by every parse.
struct SImageTable {
  static constexpr int kMaxImages = 8;
  std::uint32_t nImageCount = 0;
  std::array<SImageEntry, kMaxImages> aEntries;
};
extern SImageTable g_ImageTable;
// Entry k: the table index of the image the parse offered k-th (DISK row k + 1 for k below 5);
// -1 where no image was offered.
extern std::array<int, SImageTable::kMaxImages> g_anDiskRowImage;

class CMultiImageFile {
 public:
  static constexpr int kMaxImages = SImageTable::kMaxImages;
  static constexpr int kDiskRows = 5;

  // The receiver's version texts, in the order BOOT1, BOOT2, NAV, PIOBOOT, PIOAPP.
  using NvramVersions = std::array<std::string, 5>;

  // Reads the whole file into g_ImageTable. True when it was read to its end; false, with the
  // reason traced as an error and kept in LastError, when it could not be opened, was empty, held
  // a bad line or more images than the table takes. The file then stays open, rewound, for the
  // load.
  bool ParseImageFile(const std::string& path, CLoaderLog& log);
  const std::string& LastError() const { return m_strError; }
  // Why the file cannot be loaded, known before the receiver is asked: it does not open (a pipe, a
  // device or a folder is refused unopened), it is empty, or one of its lines is no S-record (told
  // at the first such line), in ParseImageFile's words; empty when every line reads.
  static std::string RefuseImageFile(const std::string& path);
  // What the box that tells a file that cannot be loaded says before the reason.
  static constexpr const char* kCannotParse = "Unable to Parse download file, please recheck ...\n\n";

  // Picks the images of g_ImageTable for the receiver's product kind (0 unknown, 1 CALDERIX,
  // 2 VERILON or 7150, 3 PENTREL or 7140) into the DISK rows; an image the receiver already holds
  // starts unchecked. Fills g_anDiskRowImage.
  static std::array<SDiskRow, kDiskRows> OfferImages(int product, const NvramVersions& versions);

  std::FILE* File() const { return m_file.get(); }
  void CloseFile() { m_file.reset(); }

 private:
  bool Fail(CLoaderLog& log, std::string text);

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> m_file;
  std::string m_strError;
};

// The software type of an image by its lowest address, with its state-machine trace.
ESoftwareType GetSoftwareType(std::uint32_t address, CLoaderLog& log);
