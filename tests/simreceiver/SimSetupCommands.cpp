/*
 * Plays the receiver's side of a text command dialogue for tests. Answer splits a line into its
 * bracketed keyword and arguments, reads or changes the kept settings and returns the reply text,
 * while AnswerAlmanac checks and keeps a binary almanac frame. The setters let a test script what
 * is reported, and the getters show what the host has sent. One mutex covers this shared state, so
 * a test may use it while another thread answers the host.
 */
#include "SimSetupCommands.h"

#include <cstdio>

#include "messages/ByteCodec.h"
#include "tests/common/FrameBuilder.h"

namespace {

// Sets the order of the mode report; looping over the map instead would give alphabetical order,
// CVQRX first.
const char* const kNavModes[] = {"RTCM1", "WAASEGNOS", "CVQRX"};

// The n-th comma field of a text.
std::string Field(const std::string& text, int index) {
  // An absent field and a present but empty one both come back as an empty string, so callers
  // can't tell them apart.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // For the last field find gives npos, and npos less start still reaches past the end, so substr
  // takes the rest: field 1 of "RTCM1,ON" is "ON".
  return text.substr(start, text.find(',', start) - start);
}

}  // namespace

CSimSetupCommands::CSimSetupCommands()
    : m_quickStartSequence{"1,0,0,0,0", "2,40,10,0,0", "2,40,30,0,0", "3,40,40,0,0"},
      m_navModes{{"RTCM1", "OFF"}, {"WAASEGNOS", "ON"}, {"CVQRX", "OFF"}},
      m_strAlmanac(BuildAlmanac(300)) {}

std::string CSimSetupCommands::BuildAlmanac(std::size_t bodySize) {
  FrameBuilder frame("[ALM1B]");
  frame.Week(2200).TowMs(345600000).TimeQuality(3).Version(0);
  // The multiplier is odd, so 256 successive bytes take each value once: 11, 48, 85 and so on. The
  // constructor's 300-byte body therefore contains CR, LF and "*", and a reader must go by the
  // length field, not by line ends.
  for (std::size_t i = 0; i < bodySize; ++i) frame.U8(static_cast<std::uint8_t>((i * 37 + 11) & 0xFF));
  return frame.BuildString();
}

std::optional<std::string> CSimSetupCommands::Answer(const std::string& line) {
  const std::size_t close = line.find(']');
  if (line.empty() || line.front() != '[' || close == std::string::npos) return std::nullopt;
  const std::string keyword = line.substr(1, close - 1);
  const std::string args = line.substr(close + 1);
  std::lock_guard lock(m_mutex);
  if (keyword == "QRXQUICKSTART") {
    if (args.rfind("START,", 0) == 0) {
      m_strQuickStartArguments = args.substr(6);
      m_bQuickStartRunning = true;
      // A START during a running quick start rewinds the sequence too.
      m_nNextStatus = 0;
      return "[OK]QRXQUICKSTART\r\n";
    }
    if (args == "CANCEL" || args == "RESET") {
      m_bQuickStartRunning = false;
      return "[OK]QRXQUICKSTART\r\n";
    }
    if (!args.empty()) return "[??]QRXQUICKSTART\r\n";
    if (!m_bQuickStartRunning || m_quickStartSequence.empty()) return "[QRXQUICKSTART]0,0,0,0,0\r\n";
    // The index stays at the last entry while the counter runs on: with the constructor's four
    // entries, the fifth poll repeats the fourth. The empty check above keeps size() - 1 from
    // wrapping.
    const std::string& status = m_quickStartSequence[std::min(m_nNextStatus, m_quickStartSequence.size() - 1)];
    ++m_nNextStatus;
    return "[QRXQUICKSTART]" + status + "\r\n";
  }
  if (keyword == "SETPOSITION" && args.empty()) return "[SETPOSITION]" + m_strPosition + "\r\n";
  if (keyword == "PRDGPSMODE") {
    if (args.empty()) {
      std::string answer;
      for (const char* mode : kNavModes) answer += "[PRDGPSMODE]" + std::string(mode) + "," + m_navModes[mode] + "\r\n";
      return answer;
    }
    const std::string mode = Field(args, 0);
    const std::string state = Field(args, 1);
    // Tested before the write, so operator[] finds an existing key and adds none. Switching one
    // mode on leaves the others as they were.
    if (!m_navModes.contains(mode) || (state != "ON" && state != "OFF")) return "[??]PRDGPSMODE\r\n";
    m_navModes[mode] = state;
    return "[OK]PRDGPSMODE\r\n";
  }
  if (keyword == "PWALARMLVL" && args.empty()) return "[PWALARMLVL]" + m_strAlarmLevels + "\r\n";
  if (keyword == "RADIO") {
    // A filled seventh field implies the six commas before it; the text is then kept as sent.
    if (Field(args, 6).empty()) return "[??]RADIO\r\n";
    m_strRadioSettings = args;
    return "[OK]RADIO\r\n";
  }
  if (keyword == "OUTPUT") {
    if (args == "BATSTAT,ONCE") return "[BATSTAT]" + m_strBattery + "\r\n";
    if (args == "ALM1B,ONCE") return m_strAlmanac;
    if (args == "RADIOSTAT,ONCE") {
      if (!m_strRadioReport.empty()) return "[RADIOSTAT]" + m_strRadioReport + "\r\n";
      const std::string& s = m_strRadioSettings;
      if (Field(s, 0) == "OFF") return "[RADIOSTAT]Radio off\r\n";
      // With the initial settings this gives "-95 dBm,450.125000 MHz,500 mW,-110.000000
      // dBm,12,V2.10,SN40321,12.5 kHz,1".
      return "[RADIOSTAT]-95 dBm," + Field(s, 1) + " MHz," + Field(s, 2) + " mW," + Field(s, 3) + " dBm," +
             Field(s, 4) + ",V2.10,SN40321," + Field(s, 5) + " kHz," + Field(s, 6) + "\r\n";
    }
  }
  // Known keywords with arguments not handled above end here too, such as an OUTPUT request for
  // another message.
  return std::nullopt;
}

std::string CSimSetupCommands::AnswerAlmanac(const std::string& frame) {
  // Keyword, L bytes from the length field, "*", four hex digits, CR LF.
  bool good = frame.size() >= 9 + 7;
  std::size_t length = 0;
  if (good) {
    // The length is little-endian and counts its own two bytes, so the smallest frame, 16 bytes,
    // has length 2. The exact size test comes first and keeps the "*" lookup inside the frame.
    length = static_cast<std::uint8_t>(frame[7]) | (static_cast<std::uint8_t>(frame[8]) << 8);
    good = frame.size() == 7 + length + 7 && frame[7 + length] == '*';
  }
  if (good) {
    // The CRC covers the length field and the body but not the keyword. Its digits are compared as
    // upper-case text, so lower-case ones are refused.
    const auto crc = ComputeCrc16(reinterpret_cast<const std::uint8_t*>(frame.data()) + 7, length);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", crc);
    good = frame.compare(8 + length, 4, digits) == 0;
  }
  std::lock_guard lock(m_mutex);
  if (!good) return "[??]ALM1B\r\n";
  m_strAlmanac = frame;
  ++m_nInjected;
  return "[OK]ALM1B\r\n";
}

void CSimSetupCommands::SetQuickStartSequence(std::vector<std::string> statuses) {
  std::lock_guard lock(m_mutex);
  m_quickStartSequence = std::move(statuses);
  // The running flag is left alone: during a quick start the next poll gets the first new status,
  // otherwise polls stay idle until a START.
  m_nNextStatus = 0;
}

std::string CSimSetupCommands::QuickStartArguments() const {
  std::lock_guard lock(m_mutex);
  return m_strQuickStartArguments;
}

void CSimSetupCommands::SetPosition(std::string fields) {
  std::lock_guard lock(m_mutex);
  m_strPosition = std::move(fields);
}

void CSimSetupCommands::SetBatteryReport(std::string fields) {
  std::lock_guard lock(m_mutex);
  m_strBattery = std::move(fields);
}

void CSimSetupCommands::SetAlarmLevelReport(std::string fields) {
  std::lock_guard lock(m_mutex);
  m_strAlarmLevels = std::move(fields);
}

void CSimSetupCommands::SetRadioReport(std::string fields) {
  std::lock_guard lock(m_mutex);
  m_strRadioReport = std::move(fields);
}

std::string CSimSetupCommands::RadioSettings() const {
  std::lock_guard lock(m_mutex);
  return m_strRadioSettings;
}

std::string CSimSetupCommands::NavMode(const std::string& mode) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_navModes.find(mode);
  // operator[] would add an unknown mode and can't be used in a const method.
  return it == m_navModes.end() ? std::string() : it->second;
}

std::string CSimSetupCommands::Almanac() const {
  std::lock_guard lock(m_mutex);
  return m_strAlmanac;
}

void CSimSetupCommands::SetAlmanac(std::string frame) {
  std::lock_guard lock(m_mutex);
  // Skips the length and CRC checks and the injection count, so a test can make the receiver send
  // a damaged frame.
  m_strAlmanac = std::move(frame);
}

int CSimSetupCommands::InjectedAlmanacs() const {
  std::lock_guard lock(m_mutex);
  return m_nInjected;
}
