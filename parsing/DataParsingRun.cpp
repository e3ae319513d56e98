#include "parsing/DataParsingRun.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

#include "messages/KivoLogFile.h"
#include "parsing/DumpTexts.h"
#include "parsing/TimeSpanScan.h"

namespace {

constexpr std::size_t kScanBlockSize = 1u << 20;
constexpr unsigned kProgressCalls = 64;
// Tables reach the system in big blocks rather than the C library's one file-system block.
constexpr std::size_t kTableBufferSize = 1u << 20;

// A table file being written, through a buffer of its own (a stream asked for a larger buffer
// without being given one keeps its default block) and without locking: the run's thread alone
// writes it.
class TableFile {
 public:
  TableFile() = default;
  ~TableFile() { Close(); }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // Creates (or truncates) the file; false when it cannot be.
  bool Open(const std::string& name) {
    Close();
    m_file = std::fopen(name.c_str(), "w");
    if (!m_file) return false;
    if (!m_buffer) m_buffer = std::make_unique<char[]>(kTableBufferSize);
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kTableBufferSize);
#ifdef __GLIBC__
    __fsetlocking(m_file, FSETLOCKING_BYCALLER);
#endif
    return true;
  }
  std::FILE* Get() const { return m_file; }
  // Closes the file; false when a write to it, its last one or the close failed. Closing a file
  // that is not open answers true.
  bool Close() {
    if (!m_file) return true;
    const bool failed = std::ferror(m_file) != 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed && !failed;
  }

 private:
  std::unique_ptr<char[]> m_buffer;  // outlives the stream: kept from one part of a table to the next
  std::FILE* m_file = nullptr;
};

std::string Format(const char* format, const std::string& value) {
  const int n = std::snprintf(nullptr, 0, format, value.c_str());
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
  std::snprintf(text.data(), text.size() + 1, format, value.c_str());
  return text;
}

std::string CannotOpenInput(const std::string& path) {
  return Format("Unable to Open input file %s\r\nIs another program using it?", path);
}

std::string CannotOpenOutput(const std::string& path) {
  return Format("Unable to Open output file %s\r\nIs another program using it (Excel, for example)?", path);
}

long long FileSize(std::FILE* file) {
  if (::fseeko(file, 0, SEEK_END) != 0) return 0;
  const long long size = ::ftello(file);
  std::rewind(file);
  return size > 0 ? size : 0;
}

// The truth position's parts split at ':' the way strtok splits (empty parts skipped), at most 3.
std::vector<std::string> TruthParts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (parts.size() < 3) {
    const std::size_t start = text.find_first_not_of(':', pos);
    if (start == std::string::npos) break;
    const std::size_t end = parts.size() == 2 ? text.size() : text.find(':', start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    pos = end;
  }
  parts.resize(3);
  return parts;
}

}  // namespace

DataParsingRun::DataParsingRun(DumperRegistry& registry, DataParsingObserver& observer)
    : m_registry(registry), m_observer(observer) {}

DataParsingRun::~DataParsingRun() {
  Stop();
  Join();
}

void DataParsingRun::Stop() { m_bStopRequested = true; }

void DataParsingRun::Join() { m_thread.Join(); }

bool DataParsingRun::NeedsTruthQuestion(const DataParsingOptions& options) const {
  if (!options.truth.empty()) return false;
  if (options.checkedRows[0]) return true;
  return options.checkedRows[DumperRegistry::ASCII_ROW] && BracketMnemonic(options.asciiMnemonic) == "[PVT1B]";
}

std::string DataParsingRun::Begin(const DataParsingOptions& options) {
  if (m_bActive) return "A dump or a scan is already running.\r\nPress Stop or wait for it to end.";
  if (options.inputFile.empty()) return "Please choose input file name.";
  // A folder opens for reading but holds no log: refused before any table is made.
  std::error_code error;
  if (std::filesystem::is_directory(options.inputFile, error))
    return Format("Unable to Open input file %s\r\nIt is a folder, not a log file.", options.inputFile);
  return {};
}

std::string DataParsingRun::StartDump(const DataParsingOptions& options) {
  if (std::string refusal = Begin(options); !refusal.empty()) return refusal;
  PrnFilter& filter = m_registry.GetPrnFilter();
  filter.ClearPrnFilter();
  if (!options.prnList.empty() && !ParsePrnList(options.prnList, filter)) return "Invalid Entry into PRN list";
  bool anyChecked = false;
  for (bool checked : options.checkedRows) anyChecked = anyChecked || checked;
  if (!anyChecked) return "Please select one or more dump items from the list.";
  DataParsingOptions run = options;
  // The ASCII row without a mnemonic has nothing to extract: it is left out of a run of other rows.
  if (run.checkedRows[DumperRegistry::ASCII_ROW] && run.asciiMnemonic.empty()) {
    run.checkedRows[DumperRegistry::ASCII_ROW] = false;
    bool otherChecked = false;
    for (bool checked : run.checkedRows) otherChecked = otherChecked || checked;
    if (!otherChecked) return "Please enter an ASCII mnemonic.";
  }
  return Launch(run, [this] { DumpSelected(); });
}

std::string DataParsingRun::StartScan(const DataParsingOptions& options) {
  if (std::string refusal = Begin(options); !refusal.empty()) return refusal;
  bool anyChecked = false;
  for (int row = 0; row < DumperRegistry::ASCII_ROW; ++row) anyChecked = anyChecked || options.checkedRows[row];
  if (!anyChecked) return "Please select dump items from the list.";
  return Launch(options, [this] { ScanSelected(); });
}

std::string DataParsingRun::Launch(const DataParsingOptions& options, std::function<void()> body) {
  Join();
  m_options = options;
  // Cleared before the worker exists, so that a Stop from now on is never lost.
  m_bStopRequested = false;
  m_bActive = true;
  auto guarded = [this, body = std::move(body)] {
    // Whatever ends the work, the run ends and says so: Start and Scan must come back.
    try {
      body();
    } catch (const std::exception& e) {
      m_observer.OnNotice(std::string("The run ended on an error: ") + e.what());
    }
    Finish();
  };
  if (!m_thread.Start(std::move(guarded))) {
    m_bActive = false;
    return "Unable to start the run.";
  }
  return {};
}

void DataParsingRun::Finish() {
  m_observer.OnFinished();
  m_bActive = false;
}

void DataParsingRun::ReportProgress(long long position, long long size) {
  int percent = size > 0 ? static_cast<int>(position * 100 / size) : 0;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == m_nLastProgress) return;
  m_nLastProgress = percent;
  m_observer.OnProgress(percent);
}

void DataParsingRun::DumpSelected() {
  for (int row = 0; row < DumperRegistry::ROW_COUNT && !Stopped(); ++row) {
    if (!m_options.checkedRows[row]) continue;
    std::string tag, subtype;
    if (row == DumperRegistry::ASCII_ROW) {
      tag = BracketMnemonic(m_options.asciiMnemonic);
    } else {
      tag = m_registry.Row(row).tag;
      subtype = m_registry.Row(row).subtype;
    }
    if (!DumpFile(tag, subtype)) break;
    m_observer.OnStatus("Done");
  }
}

bool DataParsingRun::DumpFile(const std::string& tag, const std::string& subtype) {
  const bool pvt = tag == "[PVT1B]";
  // "No" to the empty truth question leaves the table out before anything is written.
  if (pvt && m_options.truth.empty() && !m_options.proceedWithoutTruth) return true;

  // The log first: an earlier table is not truncated for a log that cannot be read.
  CKivoLogFile log(m_options.inputFile);
  std::FILE* in = log.Get();
  if (!in) {
    m_observer.OnNotice(CannotOpenInput(m_options.inputFile));
    return false;
  }
  std::string outName = MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, 0, false);
  TableFile out;
  if (!out.Open(outName)) {
    m_observer.OnNotice(CannotOpenOutput(outName));
    return false;
  }
  m_observer.OnStatus("Dumping " + tag + " " + subtype);

  // The first table file a write to failed: the run stops there, a full disk fills no more files.
  std::string failedWrite;
  auto closeOutput = [&] {
    if (!out.Close() && failedWrite.empty()) failedWrite = outName;
  };

  DumpMessageHandler* dumper = m_registry.FindDumper(tag, subtype);
  if (!dumper) {
    closeOutput();
    if (!failedWrite.empty()) return StopOnFailedWrite(failedWrite);
    m_observer.OnNotice("No Dumper for this message type has yet been implemented.");
    return true;
  }

  const long long size = FileSize(in);
  dumper->Reset();
  dumper->SetTag(tag);
  dumper->SetMatlab(m_options.matlab);
  if (!m_options.timeStart.empty() && ReadLeadingDouble(m_options.timeStart) > 0) {
    dumper->SetStartTime(ReadLeadingDouble(m_options.timeStart));
  }
  if (!m_options.timeEnd.empty() && ReadLeadingDouble(m_options.timeEnd) > 0) {
    dumper->SetEndTime(ReadLeadingDouble(m_options.timeEnd));
  }
  if (!m_options.interval.empty() && ReadLeadingDouble(m_options.interval) > 0) {
    dumper->SetInterval(ReadLeadingDouble(m_options.interval));
  }
  if (pvt && !m_options.truth.empty()) {
    const std::vector<std::string> parts = TruthParts(m_options.truth);
    dumper->SetTruthPosition(ParseDms(parts[0]), ParseDms(parts[1]), ReadLeadingDouble(parts[2]));
  }

  TableFile glonass;
  const std::string glonassName =
      MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, 0, true);
  if (dumper->HasGlonass()) {
    // Without the "_GLN" file the table goes on without its GLONASS rows.
    if (!glonass.Open(glonassName)) m_observer.OnNotice(CannotOpenOutput(glonassName));
    dumper->SetGlonassFile(glonass.Get());
  }

  m_nLastProgress = -1;
  ReportProgress(0, size);
  dumper->WriteHeader(out.Get());
  int part = 0;
  // The files are this thread's alone: their state is read without taking their locks, once per
  // message.
  for (unsigned calls = 0; !Stopped() && !feof_unlocked(in) && !ferror_unlocked(in); ++calls) {
    // The position costs a system call: asked every few messages, it still moves the bar smoothly.
    if (calls % kProgressCalls == 0) ReportProgress(::ftello(in), size);
    const bool ok = dumper->ProcessNext(in, out.Get());
    if (ferror_unlocked(out.Get())) {
      failedWrite = outName;
      break;
    }
    if (glonass.Get() && ferror_unlocked(glonass.Get())) {
      failedWrite = glonassName;
      break;
    }
    if (ok && m_options.split && dumper->GetLineCount() > DUMP_SPLIT_LINES) {
      dumper->ResetLineCount();
      closeOutput();
      if (!failedWrite.empty()) break;
      ++part;
      outName = MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, part, false);
      if (!out.Open(outName)) {
        m_observer.OnNotice(CannotOpenOutput(outName));
        break;
      }
      dumper->WriteHeader(out.Get());
    }
  }
  if (std::ferror(in)) {
    m_observer.OnNotice(Format("Unable to read input file %s\r\nThe table ends at the read error.", m_options.inputFile));
  } else if (failedWrite.empty()) {
    ReportProgress(::ftello(in), size);
  }
  closeOutput();
  dumper->SetGlonassFile(nullptr);
  if (!glonass.Close() && failedWrite.empty()) failedWrite = glonassName;
  return failedWrite.empty() || StopOnFailedWrite(failedWrite);
}

bool DataParsingRun::StopOnFailedWrite(const std::string& name) {
  m_observer.OnNotice(Format("Unable to write output file %s\r\nIs the disk full?", name));
  m_observer.OnStatus("Stopped");
  return false;
}

void DataParsingRun::ScanSelected() {
  for (int row = 0; row < DumperRegistry::ASCII_ROW && !Stopped(); ++row) {
    if (!m_options.checkedRows[row]) continue;
    const DumperRegistryRow& entry = m_registry.Row(row);
    CKivoLogFile log(m_options.inputFile);
    if (!log.Get()) {
      m_observer.OnNotice(CannotOpenInput(m_options.inputFile));
      continue;
    }
    m_observer.OnStatus("Scanning " + entry.tag + " " + entry.subtype);
    ScanTimeSpan(row, log.Get(), entry.tag);
  }
  m_observer.OnStatus("Done");
}

void DataParsingRun::ScanTimeSpan(int row, std::FILE* in, const std::string& tag) {
  TimeSpanScan scan(tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : std::string());
  const long long size = FileSize(in);
  std::vector<std::uint8_t> block(kScanBlockSize);
  m_nLastProgress = -1;
  ReportProgress(0, size);
  int lastShown = 0;
  while (!Stopped()) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in);
    if (n == 0) break;
    scan.Feed(block.data(), n);
    const long long position = ::ftello(in);
    ReportProgress(position, size);
    const int progress = size > 0 ? static_cast<int>(position * 100 / size) : 0;
    if (progress - lastShown >= 3) {
      lastShown = progress;
      m_observer.OnScanCells(row, scan.FormatFirst(), scan.FormatLast(), scan.FormatCount());
    }
  }
  if (std::ferror(in)) {
    m_observer.OnNotice(Format("Unable to read input file %s\r\nThe scan ends at the read error.", m_options.inputFile));
  }
  // The row's final values, whatever the last refresh showed.
  m_observer.OnScanCells(row, scan.FormatFirst(), scan.FormatLast(), scan.FormatCount());
}
