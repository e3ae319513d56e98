/*
 * Splits an S-record file into images and offers those that suit the receiver. ParseImageFile
 * fills the global g_ImageTable with each image's S0 records, file offset and address range, and
 * leaves the file open and rewound. OfferImages then reads that table, so it has to run after a
 * parse, and records in g_anDiskRowImage which image each row stands for. The SImageEntry methods
 * cut names, versions and build times out of fixed positions in the S0 records.
 */
#include "loaders/protocol/MultiImageFile.h"

#include <algorithm>
#include <cstring>

#include "loaders/protocol/LoaderLog.h"
#include "messages/ByteCodec.h"
#include "platform/RegularFile.h"

namespace {

// Text of a record's data from offset, up to its first zero (the reader puts one after every
// record's data, and unread slots are all zero), never past the record.
std::string SlotText(const SRecord& record, std::size_t offset) {
  // With no zero in the slot the text ends at the record's last byte; an offset at or past the end
  // gives an empty text.
  const std::size_t size = sizeof record.data;
  if (offset >= size) return {};
  const auto* begin = record.data + offset;
  const auto* end = std::find(begin, record.data + size, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// Entries from nImageCount on may be left from an earlier file, because a new parse resets only
// the count.
SImageTable g_ImageTable;
// Maps a row to its index in g_ImageTable, with -1 for a row that has no image. It is sized for
// the whole table because OfferImages also stores images beyond the rows it returns.
std::array<int, SImageTable::kMaxImages> g_anDiskRowImage = [] {
  std::array<int, SImageTable::kMaxImages> rows;
  rows.fill(-1);
  return rows;
}();

std::string SImageEntry::ProductText1() const { return SlotText(aS0[2], 14); }
std::string SImageEntry::ProductText2() const { return SlotText(aS0[3], 0); }

// The first three numbers are neighbouring bytes of the second S0 record, the fourth sits in the
// third record. They are raw bytes, not digits, so each is 0 to 255.
int SImageEntry::VersionNumber(int index) const {
  switch (index) {
    case 0: return aS0[1].data[4];
    case 1: return aS0[1].data[5];
    case 2: return aS0[1].data[6];
    case 3: return aS0[2].data[11];
    default: return 0;
  }
}

std::string SImageEntry::DateText() const { return SlotText(aS0[1], 8); }
// The time runs across a record boundary: its start ends the second S0 record and the remainder
// opens the third.
std::string SImageEntry::TimeText() const { return SlotText(aS0[1], 20) + SlotText(aS0[2], 0); }

bool SImageEntry::IsPio() const { return Contains(ProductText1(), "PIO") || Contains(ProductText2(), "PIO"); }

// OfferImages matches product names against this whole text, so a change of its parts can change
// which images are offered.
std::string SImageEntry::RowText() const {
  return ProductText1() + " " + ProductText2() + ", " +
         FormatString("%02d.%02d.%02d.%02d", VersionNumber(0), VersionNumber(1), VersionNumber(2), VersionNumber(3)) +
         " - " + BuildText();
}

// Serves as the image's identity: OfferImages looks for this exact text in the receiver's
// versions.
std::string SImageEntry::BuildText() const { return DateText() + " " + TimeText(); }

std::string SImageEntry::LoadDescription() const {
  return ProductText1() + " " + ProductText2() + ", " +
         FormatString("%02d.%02d.%02d", VersionNumber(0), VersionNumber(1), VersionNumber(2)) + " " + BuildText();
}

namespace {

std::string CannotOpenImageText(const std::string& path, const OpenedFile& opened) {
  return FormatString("Unable to open file '%s'. Please correct this and restart...", path.c_str()) + "\n" +
         CannotOpenText(path, opened);
}

std::string EmptyImageText(const std::string& path) {
  return FormatString("File '%s' is empty, please specify another and restart...", path.c_str());
}

}  // namespace

// An empty answer means the file is acceptable. The check uses a handle of its own and leaves
// m_file and the image table untouched.
std::string CMultiImageFile::RefuseImageFile(const std::string& path) {
  const OpenedFile opened = OpenRegularFile(path);
  const std::unique_ptr<std::FILE, FileCloser> file(opened.file);
  if (!file) return CannotOpenImageText(path, opened);
  if (opened.size == 0) return EmptyImageText(path);
  // Every line is read as the parse will read it: a file picked by mistake is refused at its first
  // line that is no record, not after the identification has moved the receiver's port for it.
  SRecord record;
  SRecordResult result;
  while ((result = ReadSRecordLine(file.get(), record)) == RS_OK) {
  }
  return result == RS_ERR ? GetSRecordErrorReport(path) : std::string();
}

bool CMultiImageFile::Fail(CLoaderLog& log, std::string text) {
  m_strError = std::move(text);
  log.LogError(m_strError);
  return false;
}

// Each image runs from its first S0 record to its S7 record. An image the file ends without
// closing is not added to the table.
bool CMultiImageFile::ParseImageFile(const std::string& path, CLoaderLog& log) {
  log.LogUser(FormatString("Process input hex file %s", path.c_str()));
  m_strError.clear();
  // A file stays held after a parse, and also after a failure past the opening, so m_file must be
  // released before the next call.
  if (m_file)
    return Fail(log, FormatString("File '%s' was already open. Please close the file and restart...", path.c_str()));
  const OpenedFile opened = OpenRegularFile(path);
  m_file.reset(opened.file);
  if (!m_file) return Fail(log, CannotOpenImageText(path, opened));
  std::FILE* file = m_file.get();
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return Fail(log, FormatString("Unable to determine the size of file %s, please specify another and restart...",
                                  path.c_str()));
  if (size == 0) return Fail(log, EmptyImageText(path));

  // Cleared only once the file is open and known to hold something; an earlier refusal keeps the
  // previous table.
  g_ImageTable.nImageCount = 0;
  g_anDiskRowImage.fill(-1);
  // Two paths lead through an image: Seek, Info, S3Data, or Seek, Info, AfterS4, AfterS6, S4Data.
  // S7 returns either one to Seek.
  enum { Seek, Info, AfterS4, AfterS6, S4Data, S3Data } phase = Seek;
  SImageEntry entry;
  int slots = 0;
  const auto track = [&entry](const SRecord& r) {
    entry.nLowestAddress = std::min(entry.nLowestAddress, r.address);
    // The highest address is that of the last byte, hence the -1: address 0x1000 with length 16
    // reaches 0x100F.
    entry.nHighestAddress = std::max(entry.nHighestAddress, r.address + static_cast<std::uint32_t>(r.length) - 1);
  };
  for (;;) {
    // Taken before the read, so that an image's offset points at the start of its first S0 line
    // and not behind it.
    const long position = std::ftell(file);
    SRecord record;
    const SRecordResult result = ReadSRecordLine(file, record);
    if (result == RS_EOF) break;
    if (result == RS_ERR) {
      // Later images would vanish without a word: the file is refused with the bad line named.
      return Fail(log, GetSRecordErrorReport(path));
    }
    const auto closeImage = [&] {
      // A full table is reported only when one more image closes, so a file with exactly the
      // maximum still passes.
      if (g_ImageTable.nImageCount == kMaxImages) return false;
      g_ImageTable.aEntries[g_ImageTable.nImageCount++] = entry;
      phase = Seek;
      return true;
    };
    switch (phase) {
      case Seek:
        // Between images, records of other types are skipped without a log line.
        if (record.type != 0) break;
        entry = SImageEntry{};
        entry.nFileOffset = static_cast<std::uint32_t>(position);
        // Starting from reversed extremes lets the first data record set both ends of the range.
        entry.nLowestAddress = 0xFFFFFFFF;
        entry.nHighestAddress = 0;
        entry.aS0[0] = record;
        slots = 1;
        phase = Info;
        break;
      case Info:
        if (record.type == 0) {
          // An image keeps its first six S0 records; further ones describe nothing the loader reads.
          if (slots < SImageEntry::kS0Slots) entry.aS0[static_cast<std::size_t>(slots++)] = record;
        } else if (record.type == 3) {
          track(record);
          phase = S3Data;
        } else if (record.type == 4) {
          phase = AfterS4;
        } else {
          log.LogError(FormatString("After finding the first S0 record, found an unknown S-Record Type %d", record.type));
        }
        break;
      case AfterS4:
        // After an S4 record, everything up to the S6 record is passed over, data records
        // included.
        if (record.type == 6) phase = AfterS6;
        break;
      case AfterS6:
        if (record.type == 3) {
          track(record);
          phase = S4Data;
        }
        break;
      case S4Data:
      case S3Data:
        if (record.type == 3) {
          track(record);
        } else if (record.type == 7) {
          if (!closeImage())
            return Fail(log, FormatString("File '%s' holds more than %d images; please specify another and restart...",
                                          path.c_str(), kMaxImages));
        } else if (phase == S3Data) {
          // Logged but not fatal: the phase stays and the image goes on. On the S4 path such
          // records are skipped silently.
          log.LogError(FormatString("Looking for S-Record Type 3 or 7, found an unknown S-Record Type %d", record.type));
        }
        break;
    }
  }
  // Also clears the end-of-file indicator the loop ran into, so the next read starts afresh at the
  // first line.
  std::rewind(file);
  return true;
}

std::array<SDiskRow, CMultiImageFile::kDiskRows> CMultiImageFile::OfferImages(int product,
                                                                              const NvramVersions& versions) {
  std::array<SDiskRow, kDiskRows> rows;
  g_anDiskRowImage.fill(-1);
  std::size_t k = 0;
  for (std::uint32_t n = 0; n < g_ImageTable.nImageCount; ++n) {
    const SImageEntry& image = g_ImageTable.aEntries[n];
    const std::string row = image.RowText();
    bool offered;
    // The codes are those ParseProductInfo gives. Kinds 2 and 3 may take PIO images, while any
    // other kind is offered none.
    switch (product) {
      case 2: offered = Contains(row, "CALDERIX") || Contains(row, "7150") || Contains(row, "VERILON"); break;
      case 3: offered = Contains(row, "CALDERIX") || Contains(row, "7140") || Contains(row, "PENTREL"); break;
      default: offered = (Contains(row, "CALDERIX") || Contains(row, "VERILON")) && !Contains(row, "PIO"); break;
    }
    if (!offered) continue;
    const std::string build = image.BuildText();
    const std::string product2 = image.ProductText2();
    const auto holds = [&](int entry) { return Contains(versions[static_cast<std::size_t>(entry)], build.c_str()); };
    bool held = false;
    if (image.IsPio()) {
      // Entries 3 and 4 are compared for PIO boot and app, 0 to 2 for boot block 1, boot block 2
      // and the application. An image counts as held when the matching entry contains its build
      // date and time.
      if (Contains(product2, "BOOT")) held = held || holds(3);
      if (Contains(product2, "APP")) held = held || holds(4);
    } else {
      if (Contains(product2, "BOOT1")) held = held || holds(0);
      if (Contains(product2, "BOOT2")) held = held || holds(1);
      if (Contains(product2, "APP")) held = held || holds(2);
    }
    // Images past the last row are not shown, yet still get their place in g_anDiskRowImage. The
    // second member is true when the receiver lacks this build.
    if (k < kDiskRows) rows[k] = {row, !held};
    g_anDiskRowImage[k++] = static_cast<int>(n);
  }
  return rows;
}

// Only the two exact start addresses mean a boot block; 0xFFF00010, for instance, is a nav program
// like any other address.
ESoftwareType GetSoftwareType(std::uint32_t address, CLoaderLog& log) {
  ESoftwareType type = ST_NavProgram;
  const char* name = "nav program";
  if (address == 0xFFF00000) {
    type = ST_Bootblock1;
    name = "boot block 1";
  } else if (address == 0xFFF40000) {
    type = ST_Bootblock2;
    name = "boot block 2";
  }
  log.LogStateMachine(FormatString("GetSoftwareType for 0x%X = %s", address, name));
  return type;
}
