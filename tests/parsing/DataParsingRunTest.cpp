// The Data Parsing run on its worker thread: tables written beside the log, progress, Stop, one run
// at a time, the failures it reports, splitting, the "_GLN" tables and the time-span scan.

#include "parsing/DataParsingRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "tests/common/EventWait.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempDir.h"
#include "tests/parsing/DumpTestSupport.h"

using namespace logframes;

namespace {

class RecordingObserver : public DataParsingObserver {
 public:
  void OnStatus(const std::string& text) override {
    Add(statuses, text);
    std::unique_lock lock(m_mutex);
    if (!holdAtFirstStatus) return;
    holdAtFirstStatus = false;
    m_bHeld = true;
    m_changed.notify_all();
    // A test that failed before its Release still lets the run go, and so ends.
    m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [this] { return !m_bHeld; });
  }
  // Waits until the worker is held in its first status notice; false when it never was.
  bool WaitUntilHeld() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [this] { return m_bHeld; });
  }
  // Whether the run has told of its end count times in all.
  bool Finished(int count) {
    std::lock_guard lock(m_mutex);
    return finished >= count;
  }
  // How many notices of its way the run gave so far (statuses, progress, cells, boxes).
  std::uint64_t Moves() {
    std::lock_guard lock(m_mutex);
    return statuses.size() + progress.size() + cells.size() + notices.size();
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bHeld = false;
    m_changed.notify_all();
  }
  void OnProgress(int percent) override {
    std::lock_guard lock(m_mutex);
    progress.push_back(percent);
  }
  void OnScanCells(int row, const std::string& start, const std::string& end, const std::string& epochs) override {
    Add(cells, std::to_string(row) + " " + start + " " + end + " " + epochs);
  }
  void OnNotice(const std::string& text) override { Add(notices, text); }
  void OnFinished() override {
    std::lock_guard lock(m_mutex);
    ++finished;
  }

  std::vector<std::string> statuses, cells, notices;
  std::vector<int> progress;
  int finished = 0;
  bool holdAtFirstStatus = false;

 private:
  void Add(std::vector<std::string>& list, const std::string& text) {
    std::lock_guard lock(m_mutex);
    list.push_back(text);
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHeld = false;
};

class DataParsingRunTest : public TempDirTest {
 protected:
  // Waits for the run to tell of its end, then joins it: a run takes as long as the machine makes
  // it, so it is waited for while it tells of its way.
  void WaitForEnd() {
    const int ends = ++m_nRunsEnded;
    ASSERT_TRUE(WaitWhileMoving([&] { return observer.Finished(ends); }, [&] { return observer.Moves(); },
                                "the run's statuses, progress and cells"))
        << "the run did not end";
    run.Join();
    ASSERT_FALSE(run.IsActive());
  }

  std::string WriteLog(const std::string& name, const Bytes& log) {
    const std::filesystem::path path = tempDir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
    return path.string();
  }

  DataParsingOptions Options(const std::string& input, std::initializer_list<int> rows) {
    DataParsingOptions options;
    options.inputFile = input;
    for (int row : rows) options.checkedRows[static_cast<std::size_t>(row)] = true;
    return options;
  }

  static Bytes PvtLog(int epochs) {
    Bytes log;
    for (int i = 0; i < epochs; ++i) Append(log, PvtCompactFrame(2200, 1000u * static_cast<std::uint32_t>(i)));
    return log;
  }

  // The names in the test's folder, sorted: what a run left behind, temporary files included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  RecordingObserver observer;
  DumperRegistry registry;
  DataParsingRun run{registry, observer};

 private:
  int m_nRunsEnded = 0;
};

}  // namespace

TEST_F(DataParsingRunTest, TablesBesideTheLogWithProgressTo100) {
  const std::string log = WriteLog("day1.dat", Log({PvtLog(300), MeasFullFrame(2200, 5000, {MeasFullBlock{}})}));
  ASSERT_EQ(run.StartDump(Options(log, {0, 5})), "");
  WaitForEnd();
  EXPECT_EQ(observer.notices, std::vector<std::string>{});
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("day1_PVT1B_.txt"))).size(), 301u);
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("day1_MEAS1B_.txt"))).size(), 2u);
  ASSERT_FALSE(observer.progress.empty());
  EXPECT_EQ(observer.progress.back(), 100);
  EXPECT_EQ(observer.statuses, (std::vector<std::string>{"Dumping [PVT1B] ", "Done", "Dumping [MEAS1B] ", "Done"}));
  EXPECT_EQ(observer.finished, 1);
}

TEST_F(DataParsingRunTest, StopEndsTheRunAndASecondStartIsRefusedMeanwhile) {
  const std::string log = WriteLog("big.dat", PvtLog(1000));
  DataParsingOptions options = Options(log, {0, 5});
  observer.holdAtFirstStatus = true;
  ASSERT_EQ(run.StartDump(options), "");
  ASSERT_TRUE(observer.WaitUntilHeld()) << "the run never told its first status";
  EXPECT_TRUE(run.IsActive());
  EXPECT_NE(run.StartDump(options), "");
  EXPECT_NE(run.StartScan(options), "");
  run.Stop();
  observer.Release();
  WaitForEnd();
  // The first table stops before its first message and is removed; no further table starts.
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.dat"});
  EXPECT_EQ(observer.statuses.back(), "Stopped");
  EXPECT_EQ(observer.finished, 1);
  // A new run starts once the old one has ended.
  ASSERT_EQ(run.StartDump(Options(log, {5})), "");
  WaitForEnd();
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("big_MEAS1B_.txt")));
}

TEST_F(DataParsingRunTest, DestroyedDuringARunJoinsTheWorker) {
  const std::string log = WriteLog("big.dat", PvtLog(60000));
  RecordingObserver own;
  auto early = std::make_unique<DataParsingRun>(registry, own);
  ASSERT_EQ(early->StartDump(Options(log, {0})), "");
  early.reset();
  EXPECT_EQ(own.finished, 1);
}

TEST_F(DataParsingRunTest, RefusalsBeforeAnythingStarts) {
  const std::string log = WriteLog("a.dat", PvtLog(1));
  struct Case {
    const char* what;
    DataParsingOptions options;
    bool scan;
    const char* refusal;
  };
  DataParsingOptions badPrn = Options(log, {1});
  badPrn.prnList = "3,0";
  std::filesystem::create_directory(tempDir.File("folder.dat"));
  const std::string folder = tempDir.File("folder.dat").string();
  const std::string folderRefusal = "Unable to Open input file " + folder + "\r\n" + folder + " is not a regular file.";
  // A pipe nobody writes and a device: opening or reading them may wait forever.
  const std::string pipe = tempDir.File("pipe.dat").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string pipeRefusal = "Unable to Open input file " + pipe + "\r\n" + pipe + " is not a regular file.";
  const std::string missing = tempDir.File("missing.dat").string();
  const std::string missingRefusal = "Unable to Open input file " + missing + "\r\nNo such file or directory.";
  const Case cases[] = {
      {"no log chosen", Options("", {0}), false, "Please choose input file name."},
      {"scan with no log chosen", Options("", {0}), true, "Please choose input file name."},
      {"a PRN of 0", badPrn, false, "Invalid Entry into PRN list"},
      {"no row", Options(log, {}), false, "Please select one or more dump items from the list."},
      {"scan with the ASCII row only", Options(log, {16}), true, "Please select dump items from the list."},
      {"the ASCII row only, without a mnemonic", Options(log, {16}), false, "Please enter an ASCII mnemonic."},
      {"a folder as the log", Options(folder, {0, 5}), false, folderRefusal.c_str()},
      {"a scan of a folder", Options(folder, {0, 5}), true, folderRefusal.c_str()},
      {"a pipe as the log", Options(pipe, {0, 5}), false, pipeRefusal.c_str()},
      {"a scan of a pipe", Options(pipe, {0, 5}), true, pipeRefusal.c_str()},
      {"a device as the log", Options("/dev/null", {0}), false,
       "Unable to Open input file /dev/null\r\n/dev/null is not a regular file."},
      {"a log that does not exist", Options(missing, {0}), false, missingRefusal.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPipeWatch watch(pipe);
    EXPECT_EQ(c.scan ? run.StartScan(c.options) : run.StartDump(c.options), c.refusal);
    EXPECT_FALSE(watch.LetGo()) << "the run waited in opening the log";
    EXPECT_FALSE(run.IsActive());
  }
  EXPECT_FALSE(registry.GetPrnFilter().IsPrnFilterActive());
  // No table was opened for the folder or the missing log.
  EXPECT_FALSE(std::filesystem::exists(tempDir.File("folder_PVT1B_.txt")));
  EXPECT_FALSE(std::filesystem::exists(tempDir.File("missing_PVT1B_.txt")));
}

TEST_F(DataParsingRunTest, FailuresEndTheRowWithAMessage) {
  const std::string log = WriteLog("day.dat", PvtLog(3));
  // An output name that is a folder cannot be opened for writing.
  std::filesystem::create_directory(tempDir.File("day_PVT1B_.txt"));
  std::filesystem::create_directory(tempDir.File("day_EPHEM1B__GLN.txt"));
  struct Case {
    const char* what;
    DataParsingOptions options;
    std::string notice;
  };
  DataParsingOptions refused = Options(log, {16});
  refused.asciiMnemonic = "RTKSTATUS2B";
  const Case cases[] = {
      {"an output that does not open", Options(log, {0}),
       "Unable to Open output file " + tempDir.File("day_PVT1B_.txt").string() + "\r\nIs a directory."},
      {"a GLONASS table that does not open", Options(log, {6}),
       "Unable to Open output file " + tempDir.File("day_EPHEM1B__GLN.txt").string() + "\r\nIs a directory."},
      {"a binary name without a table", refused, "No Dumper for this message type has yet been implemented."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer.notices.clear();
    ASSERT_EQ(run.StartDump(c.options), "");
    WaitForEnd();
    EXPECT_EQ(observer.notices, std::vector<std::string>{c.notice});
  }
  // The GLONASS-less EPHEM1B table and the refused mnemonic's table exist.
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("day_EPHEM1B_.txt")));
  EXPECT_EQ(TempDir::ReadFile(tempDir.File("day_RTKSTATUS2B_.txt")), "");
}

TEST_F(DataParsingRunTest, AFullDiskStopsTheRunAtTheFirstFailedWriteAndLeavesNoTable) {
  // A table of some megabytes: its first block to reach the disk fails.
  const std::string log = WriteLog("full.dat", PvtLog(20000));
  {
    CFileSizeLimit disk(64 * 1024);
    ASSERT_TRUE(disk.IsSet());
    ASSERT_EQ(run.StartDump(Options(log, {0, 5})), "");
    WaitForEnd();
  }
  EXPECT_EQ(observer.notices,
            std::vector<std::string>{"Unable to write output file " + tempDir.File("full_PVT1B_.txt").string() +
                                     "\r\nFile too large."});
  EXPECT_EQ(observer.statuses, (std::vector<std::string>{"Dumping [PVT1B] ", "Stopped"}));
  // Neither the cut table nor its temporary file is left; no later table was started.
  EXPECT_EQ(Entries(), std::vector<std::string>{"full.dat"});
  ASSERT_FALSE(observer.progress.empty());
  EXPECT_LT(observer.progress.back(), 100);  // the rest of the log was not read
}

// A log cut short or removed while a table is made from it: the run says so instead of "Done".
TEST_F(DataParsingRunTest, ALogThatShrinksOrGoesAwayDuringARunIsReported) {
  const auto cut = [](const std::string& log) { std::filesystem::resize_file(log, std::filesystem::file_size(log) / 2); };
  const auto remove = [](const std::string& log) { std::filesystem::remove(log); };
  struct Case {
    const char* what;
    bool scan;
    std::function<void(const std::string&)> change;
    const char* notice;  // after the log's path
    std::vector<std::string> left;
  } cases[] = {
      {"cut to half", false, cut, " shrank while it was read: its end is missing.", {"log.dat"}},
      // What was open is read to its end: that table is whole, the next one cannot be made.
      {"removed", false, remove, " was removed while it was read.", {"log_PVT1B_.txt"}},
      {"cut to half during a scan", true, cut, " shrank while it was read: its end is missing.", {"log.dat"}},
      {"removed during a scan", true, remove, " was removed while it was read.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer.notices.clear();
    observer.statuses.clear();
    const std::string log = WriteLog("log.dat", PvtLog(2000));
    observer.holdAtFirstStatus = true;
    ASSERT_EQ(c.scan ? run.StartScan(Options(log, {0, 5})) : run.StartDump(Options(log, {0, 5})), "");
    ASSERT_TRUE(observer.WaitUntilHeld()) << "the run never told its first status";
    c.change(log);
    observer.Release();
    WaitForEnd();
    EXPECT_EQ(observer.notices, std::vector<std::string>{"The input file " + log + c.notice});
    EXPECT_EQ(observer.statuses,
              (std::vector<std::string>{c.scan ? "Scanning [PVT1B] " : "Dumping [PVT1B] ", "Stopped"}));
    EXPECT_EQ(Entries(), c.left);
    for (const std::string& name : Entries()) std::filesystem::remove(tempDir.File(name));
  }
}

// Root may write anywhere: the run meets the folder's permissions as its owner does, root's right
// to pass them put aside (the run's thread, started under that, inherits it). No other user is
// played: this test's temporary folder may lie in one that lets no other user through.
TEST_F(DataParsingRunTest, AReadOnlyFolderGivesTheSystemsReason) {
  const std::string log = WriteLog("ro.dat", PvtLog(1));
  namespace fs = std::filesystem;
  fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(tempDir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const FilePermissionsEnforced enforced;  // CI runs as root
  ASSERT_TRUE(enforced.Active());
  if (const int file = ::open(log.c_str(), O_RDONLY | O_CLOEXEC); file >= 0)
    ::close(file);
  else
    GTEST_SKIP() << "without root's right to pass file permissions, this test's folder cannot be reached: " << log << ": "
                 << std::strerror(errno);
  ASSERT_EQ(run.StartDump(Options(log, {0})), "");
  WaitForEnd();
  EXPECT_EQ(observer.notices,
            std::vector<std::string>{"Unable to Open output file " + tempDir.File("ro_PVT1B_.txt").string() + "\r\nPermission denied."});
  EXPECT_EQ(Entries(), std::vector<std::string>{"ro.dat"});
}

TEST_F(DataParsingRunTest, CheckAllWithoutAMnemonicLeavesTheAsciiRowOut) {
  const std::string log = WriteLog("all.dat", PvtLog(2));
  DataParsingOptions options = Options(log, {});
  options.checkedRows.fill(true);
  options.truth = "370000:-1220000:0";
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  EXPECT_EQ(observer.notices, std::vector<std::string>{});
  EXPECT_EQ(observer.statuses.size(), 2u * (DumperRegistry::ROW_COUNT - 1));
  EXPECT_EQ(observer.statuses.back(), "Done");
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("all_NAVCONFIG1B_.txt"))).size(), 1u);
}

// A log without a receiver message, empty or noise alone, is said to hold none, as a playback of
// it says, and leaves no table of headers behind that would pass for one read and found empty.
TEST_F(DataParsingRunTest, ALogWithoutAReceiverMessageSaysSoAndWritesNoTable) {
  Bytes noise(300000, 'x');
  noise[1000] = '[';
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {{"empty.dat", {}}, {"noise.dat", noise}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    observer.notices.clear();
    observer.statuses.clear();
    const std::string log = WriteLog(c.name, c.bytes);
    ASSERT_EQ(run.StartDump(Options(log, {0, 5, 16})), "");
    WaitForEnd();
    EXPECT_EQ(observer.notices, std::vector<std::string>{"No receiver message was found in " + log + "."});
    EXPECT_EQ(observer.statuses, std::vector<std::string>{"Stopped"});
    EXPECT_EQ(Entries(), std::vector<std::string>{c.name});
    std::filesystem::remove(log);
  }
}

TEST_F(DataParsingRunTest, TruthPositionAndItsQuestion) {
  const std::string log = WriteLog("t.dat", PvtLog(1));
  DataParsingOptions options = Options(log, {0});
  EXPECT_TRUE(run.NeedsTruthQuestion(options));
  options.proceedWithoutTruth = false;
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  EXPECT_FALSE(std::filesystem::exists(tempDir.File("t_PVT1B_.txt")));

  options.truth = "370000:-1220000:0";
  EXPECT_FALSE(run.NeedsTruthQuestion(options));
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  const std::vector<std::string> cells = Cells(Lines(TempDir::ReadFile(tempDir.File("t_PVT1B_.txt"))).at(1));
  EXPECT_NE(cells[3], "0.000000");  // a truth at height 0 counts
  EXPECT_EQ(cells[5], "12.345000");

  DataParsingOptions ascii = Options(log, {16});
  ascii.asciiMnemonic = "PVT1B";
  EXPECT_TRUE(run.NeedsTruthQuestion(ascii));
}

TEST_F(DataParsingRunTest, SplitIntoPartsOf64001Lines) {
  const std::string log = WriteLog("long.dat", PvtLog(130000));
  DataParsingOptions options = Options(log, {0});
  options.split = true;
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("long_PVT1B_.txt"))).size(), 64002u);
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("long_PVT1B_(1).txt"))).size(), 64002u);
  const std::string last = TempDir::ReadFile(tempDir.File("long_PVT1B_(2).txt"));
  EXPECT_EQ(Lines(last).size(), 1999u);
  EXPECT_EQ(last.rfind("%PVT1B: gps_week", 0), 0u);
}

TEST_F(DataParsingRunTest, AsciiRepliesAcrossASplitAreKept) {
  std::string text;
  const int replies = 70000;
  for (int i = 0; i < replies; ++i) text += "[VERSION]reply " + std::to_string(i) + "\r\n[OK]\r\n";
  const std::string log = WriteLog("replies.dat", Bytes(text.begin(), text.end()));
  DataParsingOptions options = Options(log, {16});
  options.asciiMnemonic = "VERSION";
  options.split = true;
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  // Every reply is in one of the parts, the one being gathered at the split and the last one too.
  const std::string all = TempDir::ReadFile(tempDir.File("replies_VERSION_.txt")) +
                          TempDir::ReadFile(tempDir.File("replies_VERSION_(1).txt"));
  EXPECT_EQ(observer.notices, std::vector<std::string>{});
  std::size_t count = 0;
  for (std::size_t at = all.find("[VERSION]reply "); at != std::string::npos; at = all.find("[VERSION]reply ", at + 1)) ++count;
  EXPECT_EQ(count, static_cast<std::size_t>(replies));
  EXPECT_NE(all.find("[VERSION]reply 69999\r\n"), std::string::npos);
}

TEST_F(DataParsingRunTest, MnemonicKeepsOnlyLettersDigitsAndUnderscoreInTheName) {
  const std::string log = WriteLog("m.dat", PvtLog(1));
  DataParsingOptions options = Options(log, {16});
  options.asciiMnemonic = "../../e/tc/VER.S";
  ASSERT_EQ(run.StartDump(options), "");
  WaitForEnd();
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("m_etcVERS_.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tempDir.Path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(DataParsingRunTest, GlonassRowsGoToTheGlnTable) {
  const std::string log = WriteLog("eph.dat", Log({EphemGpsFrame(2200, 1000, 3), EphemGlonassFrame(2200, 2000, 5, 1)}));
  ASSERT_EQ(run.StartDump(Options(log, {6})), "");
  WaitForEnd();
  EXPECT_EQ(Lines(TempDir::ReadFile(tempDir.File("eph_EPHEM1B_.txt"))).size(), 2u);
  const std::vector<std::string> glonass = Lines(TempDir::ReadFile(tempDir.File("eph_EPHEM1B__GLN.txt")));
  ASSERT_EQ(glonass.size(), 2u);
  EXPECT_EQ(glonass[0].rfind("%GLNweek", 0), 0u);
}

TEST_F(DataParsingRunTest, ScanFillsEachCheckedRowAtItsEnd) {
  Bytes log;
  Append(log, PvtCompactFrame(7, 5000));
  Append(log, PvtCompactFrame(1234, 345600000));
  Append(log, MeasFullFrame(1234, 1000, {}));
  const std::string path = WriteLog("scan.dat", log);
  ASSERT_EQ(run.StartScan(Options(path, {0, 1, 16})), "");
  WaitForEnd();
  ASSERT_FALSE(observer.cells.empty());
  EXPECT_EQ(observer.cells.back(), "1 0000 : 00000000 0000 : 00000000 0");
  EXPECT_NE(std::find(observer.cells.begin(), observer.cells.end(), "0 0007 : 00005000 1234 : 345600000 2"), observer.cells.end());
  EXPECT_EQ(observer.statuses.back(), "Done");
}

TEST_F(DataParsingRunTest, ScanCountsAMatchCutByTheBlockBoundary) {
  // The scan reads 1 MiB blocks: "[PVT1" ends the first block, the rest of that frame starts the next.
  Bytes log(1048576 - 5, 'x');
  Append(log, PvtCompactFrame(2250, 1000));
  Append(log, PvtCompactFrame(2250, 2000));
  const std::string path = WriteLog("cut.dat", log);
  ASSERT_EQ(run.StartScan(Options(path, {0})), "");
  WaitForEnd();
  ASSERT_FALSE(observer.cells.empty());
  EXPECT_EQ(observer.cells.back(), "0 2250 : 00001000 2250 : 00002000 2");
  EXPECT_EQ(observer.progress.back(), 100);
}
