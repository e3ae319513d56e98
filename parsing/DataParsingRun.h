#pragma once
// The Data Parsing tool's run, without any window: a worker thread that writes one table per
// checked kind of the registry (DumpSelected) or fills the kinds' time spans (ScanSelected), and
// reports to its observer. One run (dump or scan) at a time; Stop ends it between messages (a
// dump) or between blocks (a scan), also when pressed before the worker got going. Only a regular
// file is read as the log, and a log that holds no receiver message makes no table. A table gets
// its name only once it holds the whole log: one cut short by Stop, a failed write or a log that
// shrank under the run is removed.
//
// The observer is called on the worker thread; a window forwards each notice to its own thread
// (a posted message) and shows boxes there.

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "parsing/ConversionProgress.h"
#include "parsing/DumperRegistry.h"
#include "platform/Thread.h"

// Lines of a table part after which a split output goes on in a new part.
constexpr int DUMP_SPLIT_LINES = 64000;

struct DataParsingOptions {
  std::string inputFile;
  std::array<bool, DumperRegistry::ROW_COUNT> checkedRows{};
  std::string asciiMnemonic;  // as typed, with or without brackets
  std::string timeStart;      // texts of the option boxes
  std::string timeEnd;
  std::string truth;  // LATITUDE : LONGITUDE : HEIGHT, DDMMSS.SSSS and metres
  std::string interval;
  std::string prnList;
  bool matlab = false;
  bool split = false;
  // The answer to "Truth position is empty..." for a [PVT1B] table; false leaves that table out.
  bool proceedWithoutTruth = true;
};

// Status and progress (of the running kind) as every conversion reports them, and what only the
// Data Parsing run reports.
class DataParsingObserver : public ConversionProgress {
 public:
  // The scan's cells of a list row: first and last week : time of week, and the count.
  virtual void OnScanCells(int row, const std::string& start, const std::string& end, const std::string& epochs) = 0;
  // A text for an OK message box.
  virtual void OnNotice(const std::string& text) = 0;
  // The run has ended; Start and Scan may be enabled again.
  virtual void OnFinished() = 0;
};

class DataParsingRun {
 public:
  DataParsingRun(DumperRegistry& registry, DataParsingObserver& observer);
  // Stops and joins a run still going.
  ~DataParsingRun();
  DataParsingRun(const DataParsingRun&) = delete;
  DataParsingRun& operator=(const DataParsingRun&) = delete;

  // Caller's thread. Start a dump or a scan with the options; answer the text of the box to show
  // when nothing starts (no log chosen, a bad PRN list, no kind checked, a run already going),
  // empty when the run started. Every later notice goes through the observer.
  std::string StartDump(const DataParsingOptions& options);
  std::string StartScan(const DataParsingOptions& options);
  // Ends the run at its next turn; holds for a run that has not got going yet.
  void Stop();
  // From Start until the worker has reported OnFinished.
  bool IsActive() const { return m_bActive.load(); }
  // Waits for the worker to end.
  void Join();

  // For tests: called on the worker after each message a table takes, with the run's stop
  // request (a test may hold the run there until it is stopped); null for none.
  using MessageHook = std::function<void(const std::atomic<bool>& stopRequested)>;
  static void SetMessageHookForTesting(MessageHook hook);

  // Whether a dump with these options asks "Truth position is empty..." before it starts: a
  // checked row runs the [PVT1B] table and the truth text is empty.
  bool NeedsTruthQuestion(const DataParsingOptions& options) const;

 private:
  std::string Begin(const DataParsingOptions& options);
  // Starts body on the worker thread with these options.
  std::string Launch(const DataParsingOptions& options, std::function<void()> body);
  void DumpSelected();
  // Whether the log opens and holds a receiver message; when not, says so and answers false.
  bool LogHoldsMessages();
  // Runs one kind; answers false when the whole run must end.
  bool DumpFile(const std::string& tag, const std::string& subtype);
  // Something went wrong under the run (the log, a table): says what and that the run stopped;
  // answers false.
  bool StopWith(const std::string& text);
  void ScanSelected();
  // Scans one kind of a log of that size; answers false when the whole run must end.
  bool ScanTimeSpan(int row, std::FILE* in, long long size, const std::string& tag);
  void Finish();
  bool Stopped() const { return m_bStopRequested.load(); }
  void ReportProgress(long long position, long long size);

  DumperRegistry& m_registry;
  DataParsingObserver& m_observer;
  DataParsingOptions m_options;
  std::atomic<bool> m_bActive{false};
  std::atomic<bool> m_bStopRequested{false};
  int m_nLastProgress = -1;
  CThread m_thread;
};
