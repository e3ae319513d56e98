#include "parsing/DataParsingRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

#include "io/TVXVeviROKivoStreamProc.h"
#include "io/TVXVeviROPacketBatch.h"
#include "messages/KivoLogFile.h"
#include "parsing/DumpTexts.h"
#include "parsing/TimeSpanScan.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr std::size_t kScanBlockSize = 1u << 20;
constexpr unsigned kProgressCalls = 64;
// Tables reach the system in big blocks rather than the C library's one file-system block.
constexpr std::size_t kTableBufferSize = 1u << 20;

// A table file being written, through a buffer of its own (a stream asked for a larger buffer
// without being given one keeps its default block) and without locking: the run's thread alone
// writes it. It is written through a CReplacingFile and takes its name only once it is complete:
// a table cut short by a full disk or a Stop is removed, never left looking finished.
class TableFile {
 public:
  // Starts the table of that name (an existing one is replaced once this one is complete); false
  // with the reason in Error() when it cannot be made. A folder or a file the user may not write
  // under that name is refused now, before anything is read.
  bool Open(const std::string& name) {
    m_strName = name;
    m_nError = 0;
    m_strError.clear();
    if (!m_file.Open(name)) return Fail(m_file.Error(), m_file.ErrorText());
    if (!m_buffer) m_buffer = std::make_unique<char[]>(kTableBufferSize);
    std::setvbuf(m_file.Stream(), m_buffer.get(), _IOFBF, kTableBufferSize);
#ifdef __GLIBC__
    __fsetlocking(m_file.Stream(), FSETLOCKING_BYCALLER);
#endif
    return true;
  }
  std::FILE* Get() const { return m_file.Stream(); }
  const std::string& Name() const { return m_strName; }
  int Error() const { return m_nError; }
  // The reason, in the system's words.
  const std::string& ErrorText() const { return m_strError; }
  // After a write: false, with the reason kept, when a write to the table failed.
  bool WriteOk() {
    if (!Get() || !ferror_unlocked(Get())) return true;
    return Fail(errno);
  }
  // Completes the table and gives it its name; false with the reason in Error() when a write, the
  // flush or the rename failed (the table is then removed). Closing a table that is not open
  // answers true.
  bool Close() {
    if (!Get()) return true;
    if (!WriteOk()) {
      m_file.Discard();
      return false;
    }
    return m_file.Commit() || Fail(m_file.Error(), m_file.ErrorText());
  }

 private:
  // Keeps the first reason; answers false.
  bool Fail(int error, const std::string& text = {}) {
    if (m_strError.empty()) {
      m_nError = error;
      m_strError = text.empty() ? SystemErrorText(error ? error : EIO) : text;
    }
    return false;
  }

  std::unique_ptr<char[]> m_buffer;  // outlives the stream: kept from one part of a table to the next
  CReplacingFile m_file;  // declared after the buffer, so its stream is closed before the buffer goes
  std::string m_strName;
  int m_nError = 0;
  std::string m_strError;
};

std::string Format(const char* format, const std::string& value) {
  const int n = std::snprintf(nullptr, 0, format, value.c_str());
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
  std::snprintf(text.data(), text.size() + 1, format, value.c_str());
  return text;
}

DataParsingRun::MessageHook g_messageHook;

// The errors the texts below foresaw: the file is held by another program.
bool IsBusy(int error) { return error == EBUSY || error == ETXTBSY; }

std::string CannotOpenInput(const std::string& path, const OpenedFile& input) {
  if (IsBusy(input.error)) return Format("Unable to Open input file %s\r\nIs another program using it?", path);
  const std::string reason = input.notRegular ? NotRegularFileText(path) : SystemErrorText(input.error);
  return Format("Unable to Open input file %s\r\n", path) + reason + ".";
}

// Whether the log holds a receiver message at all, framed as the receive road frames what a
// playback reads (a bracketed message or reply, an NMEA sentence): read up to the first one. A
// log whose read fails counts as holding one, for the run to report the failure where it meets
// it. The log is left at its start.
bool HoldsReceiverMessage(std::FILE* in, const std::atomic<bool>& stop) {
  CTVXVeviROKivoStreamProc framer;
  CTVXVeviROPacketBatch packets;
  std::vector<std::uint8_t> block(kScanBlockSize);
  bool found = false;
  while (!found && !stop) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in);
    if (n == 0) break;
    if (framer.Feed(block.data(), n) != VEVIRO_PACKETS_READY) continue;
    framer.TakePackets(packets);
    for (std::size_t i = 0; i < packets.Size(); ++i) found = found || packets[i].kind != PACKET_KIND_RAW;
    packets.Clear();
  }
  found = found || std::ferror(in);
  std::rewind(in);
  return found;
}

std::string CannotOpenOutput(const TableFile& table) {
  if (IsBusy(table.Error()))
    return Format("Unable to Open output file %s\r\nIs another program using it (Excel, for example)?", table.Name());
  return Format("Unable to Open output file %s\r\n", table.Name()) + table.ErrorText() + ".";
}

// A write to the table failed: which, and why.
std::string CannotWriteOutput(const TableFile& table) {
  return Format("Unable to write output file %s\r\n", table.Name()) + table.ErrorText() + ".";
}

// The log ended (at position) short of the size it had when it was opened: it was cut meanwhile,
// and what was made of it lacks its end. Empty when it did not.
std::string InputShrank(long long position, long long size, const std::string& path) {
  if (position >= size) return {};
  return Format("The input file %s shrank while it was read: its end is missing.", path);
}

// The log was removed while it was read: what was open is read whole, but nothing more can be
// made of it. Empty when it is still there.
std::string InputRemoved(std::FILE* in, const std::string& path) {
  struct stat status {};
  if (::fstat(::fileno(in), &status) != 0 || status.st_nlink > 0) return {};
  return Format("The input file %s was removed while it was read.", path);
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

void DataParsingRun::Stop() {
  m_bStopRequested = true;
  m_bStopRequested.notify_all();
}

void DataParsingRun::SetMessageHookForTesting(MessageHook hook) { g_messageHook = std::move(hook); }

void DataParsingRun::Join() { m_thread.Join(); }

bool DataParsingRun::NeedsTruthQuestion(const DataParsingOptions& options) const {
  if (!options.truth.empty()) return false;
  if (options.checkedRows[0]) return true;
  return options.checkedRows[DumperRegistry::ASCII_ROW] && BracketMnemonic(options.asciiMnemonic) == "[PVT1B]";
}

std::string DataParsingRun::Begin(const DataParsingOptions& options) {
  if (m_bActive) return "A dump or a scan is already running.\r\nPress Stop or wait for it to end.";
  if (options.inputFile.empty()) return "Please choose input file name.";
  // A folder, a pipe or a device holds no log, and reading the last two may wait forever; a log
  // that cannot be read makes no table either: each is refused before the run starts.
  const OpenedFile input = CheckRegularFile(options.inputFile);
  return input.Failed() ? CannotOpenInput(options.inputFile, input) : std::string();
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

bool DataParsingRun::LogHoldsMessages() {
  const OpenedFile input = OpenRegularFile(m_options.inputFile);
  CKivoLogFile log(input.file);
  if (!log.Get()) {
    m_observer.OnNotice(CannotOpenInput(m_options.inputFile, input));
    return false;
  }
  if (HoldsReceiverMessage(log.Get(), m_bStopRequested)) return true;
  if (Stopped()) {
    m_observer.OnStatus("Stopped");
    return false;
  }
  // Tables of nothing but their headers would pass for a log that was read and found empty.
  return StopWith("No receiver message was found in " + m_options.inputFile + ".");
}

void DataParsingRun::DumpSelected() {
  if (!LogHoldsMessages()) return;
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

  // The log first: an earlier table is not replaced for a log that cannot be read.
  const OpenedFile input = OpenRegularFile(m_options.inputFile);
  CKivoLogFile log(input.file);
  std::FILE* in = log.Get();
  if (!in) {
    m_observer.OnNotice(CannotOpenInput(m_options.inputFile, input));
    return false;
  }
  TableFile out;
  if (!out.Open(MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, 0, false))) {
    m_observer.OnNotice(CannotOpenOutput(out));
    return false;
  }
  m_observer.OnStatus("Dumping " + tag + " " + subtype);

  DumpMessageHandler* dumper = m_registry.FindDumper(tag, subtype);
  if (!dumper) {
    if (!out.Close()) return StopWith(CannotWriteOutput(out));
    m_observer.OnNotice("No Dumper for this message type has yet been implemented.");
    return true;
  }

  const long long size = input.size;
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
  if (dumper->HasGlonass()) {
    // Without the "_GLN" file the table goes on without its GLONASS rows.
    if (!glonass.Open(MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, 0, true)))
      m_observer.OnNotice(CannotOpenOutput(glonass));
    dumper->SetGlonassFile(glonass.Get());
  }
  // Whatever ends the row, the dumper keeps no stream of a table that is gone.
  struct GlonassRelease {
    DumpMessageHandler* dumper;
    ~GlonassRelease() { dumper->SetGlonassFile(nullptr); }
  } release{dumper};

  m_nLastProgress = -1;
  ReportProgress(0, size);
  dumper->WriteHeader(out.Get());
  int part = 0;
  // The files are this thread's alone: their state is read without taking their locks, once per
  // message.
  for (unsigned calls = 0; !Stopped() && !feof_unlocked(in) && !ferror_unlocked(in); ++calls) {
    // The position costs a system call: asked every few messages, it still moves the bar smoothly.
    // The bar stays short of its end until the table is complete.
    if (calls % kProgressCalls == 0) ReportProgress(std::min<long long>(::ftello(in), size - 1), size);
    const bool ok = dumper->ProcessNext(in, out.Get());
    if (g_messageHook) g_messageHook(m_bStopRequested);
    // The first table a write to failed: the run stops there, a full disk fills no more files.
    if (!out.WriteOk()) return StopWith(CannotWriteOutput(out));
    if (!glonass.WriteOk()) return StopWith(CannotWriteOutput(glonass));
    if (ok && m_options.split && dumper->GetLineCount() > DUMP_SPLIT_LINES) {
      dumper->ResetLineCount();
      if (!out.Close()) return StopWith(CannotWriteOutput(out));
      ++part;
      if (!out.Open(MakeOutputName(m_options.inputFile, tag, subtype, m_options.timeStart, m_options.timeEnd, part, false))) {
        m_observer.OnNotice(CannotOpenOutput(out));
        return false;
      }
      dumper->WriteHeader(out.Get());
    }
  }
  // A table that does not hold the whole log is not left behind as if it did.
  if (Stopped() && !feof_unlocked(in)) {
    m_observer.OnStatus("Stopped");
    return false;
  }
  const long long position = ::ftello(in);
  if (std::ferror(in)) {
    m_observer.OnNotice(Format("Unable to read input file %s\r\nThe table ends at the read error.", m_options.inputFile));
  } else if (const std::string shrank = InputShrank(position, size, m_options.inputFile); !shrank.empty()) {
    return StopWith(shrank);
  }
  if (!out.Close()) return StopWith(CannotWriteOutput(out));
  if (!glonass.Close()) return StopWith(CannotWriteOutput(glonass));
  if (const std::string removed = InputRemoved(in, m_options.inputFile); !removed.empty()) return StopWith(removed);
  // Only a row that ended well shows its bar full: a run that stopped on a failure never shows 100.
  ReportProgress(position, size);
  return true;
}

bool DataParsingRun::StopWith(const std::string& text) {
  m_observer.OnNotice(text);
  m_observer.OnStatus("Stopped");
  return false;
}

void DataParsingRun::ScanSelected() {
  for (int row = 0; row < DumperRegistry::ASCII_ROW && !Stopped(); ++row) {
    if (!m_options.checkedRows[row]) continue;
    const DumperRegistryRow& entry = m_registry.Row(row);
    const OpenedFile input = OpenRegularFile(m_options.inputFile);
    CKivoLogFile log(input.file);
    if (!log.Get()) {
      m_observer.OnNotice(CannotOpenInput(m_options.inputFile, input));
      continue;
    }
    m_observer.OnStatus("Scanning " + entry.tag + " " + entry.subtype);
    if (!ScanTimeSpan(row, log.Get(), input.size, entry.tag)) return;
  }
  m_observer.OnStatus("Done");
}

bool DataParsingRun::ScanTimeSpan(int row, std::FILE* in, long long size, const std::string& tag) {
  TimeSpanScan scan(tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : std::string());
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
  // The row's final values, whatever the last refresh showed.
  m_observer.OnScanCells(row, scan.FormatFirst(), scan.FormatLast(), scan.FormatCount());
  if (std::ferror(in)) {
    m_observer.OnNotice(Format("Unable to read input file %s\r\nThe scan ends at the read error.", m_options.inputFile));
    return true;
  }
  if (Stopped()) return true;
  std::string trouble = InputShrank(::ftello(in), size, m_options.inputFile);
  if (trouble.empty()) trouble = InputRemoved(in, m_options.inputFile);
  return trouble.empty() || StopWith(trouble);
}
