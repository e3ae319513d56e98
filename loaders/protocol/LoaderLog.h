#pragma once
// The unified loader's trace: five classes of lines (entry and exit, errors, state-machine steps,
// load-data details, user-level progress), each switched on or off, time-stamped into the dialog's
// log window and optionally copied to a debug file; and the texts that explain a boot loader's
// error index.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// What a boot loader's error index means, as the unified loader tells the user.
std::string BootLoaderErrorText(std::int32_t index);

struct SLoaderLogSwitches {
  bool bDebugEntryExit = false;
  bool bDebugError = true;
  bool bDebugStateMachine = false;
  bool bDebugLoadData = false;
  bool bDebugUser = true;
  bool bDebugToFile = false;
  std::string strDebugFile;
};

class CLoaderLog {
 public:
  // The window sink gets each window line whole (time, tag, text, CR LF); the clock gives the
  // local time of a line.
  using WindowSink = std::function<void(const std::string& line)>;
  using Clock = std::function<std::time_t()>;

  explicit CLoaderLog(WindowSink window, Clock clock = [] { return std::time(nullptr); });

  void SetSwitches(const SLoaderLogSwitches& switches);
  const SLoaderLogSwitches& Switches() const { return m_switches; }

  void LogEntryExit(const std::string& text);
  void LogError(const std::string& text);
  void LogStateMachine(const std::string& text);
  void LogUser(const std::string& text);
  void LogLoadData(const std::string& text);
  // LogUser with the text of a boot loader's error index.
  void ReportBootLoaderError(std::int32_t index);

  // "%H:%M:%S: " of a time, in local time.
  static std::string TimeText(std::time_t when);

 private:
  // Lines of the classes that leave the window when the file copy is on.
  void Route(bool enabled, const char* tag, const std::string& text, bool alwaysWindow);
  void AppendLogWindow(const std::string& line);
  // False when the copy could not take the line: it is then turned off, and the window says why.
  bool AppendLogFile(const std::string& line);
  void StopFileCopy(const char* format, const std::string& reason);

  WindowSink m_window;
  Clock m_clock;
  SLoaderLogSwitches m_switches;
};
