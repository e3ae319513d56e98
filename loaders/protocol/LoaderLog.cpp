#include "loaders/protocol/LoaderLog.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "messages/ByteCodec.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"

namespace {

// One line, file or window, holds at most this many characters.
constexpr std::size_t kMaxLineLength = 2048;

constexpr const char* g_astrBootLoaderErrors[] = {
    "'Ping Target Error', Negative response to the PING command; it might have been something other than BOOT1 or "
    "BOOT2.",
    "'Invalid Baud', Could not change to the new baud rate, likely not one of 1200, 2400, 4800, 9600, 19200, 38400, "
    "57600, 115200.",
    "'Set up address range error', The ROM-based boot loader thinks we are trying to downline load over its ROM "
    "image.",
    "'Load Data Error', A 'load data buffer' command specified an out-of-range address.",
    "'Max address inconsistent', After loading, while preparing for the CRC check, the loaded data range did not "
    "match the specified data range.",
    "'Bad CRC', When calculating the CRC, the sent value did not match the calculated one.",
    "'Erase Flash Error', Unable to complete erasing flash.",
    "'Write Flash Error', Unable to complete writing flash.",
    "'Reset Error', no additional information available.",
    "'Software compatibility Error', This version of the firmware is not compatible with the current revision of "
    "the hardware.",
    "'Firmware Not Compatible With This Product', This firmware will not work properly with this hardware.",
};

std::string Limit(std::string line) {
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return line;
}

}  // namespace

std::string BootLoaderErrorText(std::int32_t index) {
  if (index >= 0 && static_cast<std::size_t>(index) < std::size(g_astrBootLoaderErrors))
    return g_astrBootLoaderErrors[index];
  if (index == 100)
    return "'SubID Error', Boot loader received a command other than: Ping, Baud, Setup, LoadData, ChkCrc, Prog";
  return FormatString("'SubID Error', Boot loader detected an undefined ID value: 0x%X",
                      static_cast<unsigned>(index));
}

CLoaderLog::CLoaderLog(WindowSink window, Clock clock) : m_window(std::move(window)), m_clock(std::move(clock)) {}

void CLoaderLog::SetSwitches(const SLoaderLogSwitches& switches) { m_switches = switches; }

std::string CLoaderLog::TimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S: ", &local);
  return text;
}

void CLoaderLog::LogEntryExit(const std::string& text) { Route(m_switches.bDebugEntryExit, "[nt] ", text, false); }
void CLoaderLog::LogError(const std::string& text) { Route(m_switches.bDebugError, "[er] ", text, true); }
void CLoaderLog::LogStateMachine(const std::string& text) {
  Route(m_switches.bDebugStateMachine, "[sm] ", text, false);
}
void CLoaderLog::LogUser(const std::string& text) { Route(m_switches.bDebugUser, "", text, true); }
void CLoaderLog::LogLoadData(const std::string& text) { Route(m_switches.bDebugLoadData, "[ld] ", text, false); }

void CLoaderLog::ReportBootLoaderError(std::int32_t index) { LogUser(BootLoaderErrorText(index)); }

void CLoaderLog::Route(bool enabled, const char* tag, const std::string& text, bool alwaysWindow) {
  if (!enabled) return;
  const std::string tagged = tag + text;
  const bool toFile = m_switches.bDebugToFile;
  if (alwaysWindow || !toFile) AppendLogWindow(tagged);
  // A line the copy could not take is not lost: it goes to the window, after the reason.
  if (toFile && !AppendLogFile(tagged) && !alwaysWindow) AppendLogWindow(tagged);
}

void CLoaderLog::AppendLogWindow(const std::string& line) {
  if (m_window) m_window(Limit(TimeText(m_clock()) + line) + "\r\n");
}

bool CLoaderLog::AppendLogFile(const std::string& line) {
  // Only a regular file: a pipe nobody reads would hold the load in the open.
  const OpenedFile opened = OpenRegularFileToWrite(m_switches.strDebugFile, true);
  std::FILE* file = opened.file;
  if (!file) {
    // Said once: the copy is turned off and the load goes on with the window alone.
    StopFileCopy("Unable to open the debug file '%s'; debug output stays in this window. ",
                 CannotOpenText(m_switches.strDebugFile, opened));
    return false;
  }
  const std::string text = Limit(TimeText(m_clock()) + " : " + line) + "\r\n";
  // Unbuffered, the write's own answer tells whether the file took the line, and nothing is left
  // for the close to write after a failure.
  std::setvbuf(file, nullptr, _IONBF, 0);
  int error = std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 0 : errno;
  // A line the file took only in part (the disk filled) is taken back, so that the file ends with
  // the last whole line.
  const bool whole = error == 0 || ::ftruncate(::fileno(file), static_cast<off_t>(opened.size)) == 0;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  StopFileCopy("Unable to write the debug file '%s'; debug output stays in this window. ",
               m_switches.strDebugFile + ": " + SystemErrorText(error) + (whole ? "." : "; its last line is cut short."));
  return false;
}

void CLoaderLog::StopFileCopy(const char* format, const std::string& reason) {
  m_switches.bDebugToFile = false;
  AppendLogWindow("[er] " + FormatString(format, m_switches.strDebugFile.c_str()) + reason);
}
