#pragma once
// The receiver's set-up commands as the simulated receiver answers them: quick start, the current
// position, navigation modes, the CV-7140 accessory's batteries and radio, and the almanac. The
// receiver keeps what the host sets and answers with it; tests may change what it reports.
//
//   "[QRXQUICKSTART]START,..."    -> "[OK]QRXQUICKSTART\r\n"; the status sequence starts over
//   "[QRXQUICKSTART]CANCEL|RESET" -> "[OK]QRXQUICKSTART\r\n"; the status goes back to idle
//   "[QRXQUICKSTART]"             -> the next status reply of the sequence (the last repeats;
//                                    idle "0,0,0,0,0" before a START)
//   "[SETPOSITION]"               -> "[SETPOSITION]<position>\r\n"
//   "[PRDGPSMODE]"                -> one "[PRDGPSMODE]<mode>,<ON|OFF>\r\n" per mode (RTCM1,
//                                    WAASEGNOS, CVQRX)
//   "[PRDGPSMODE]<mode>,<ON|OFF>" -> "[OK]PRDGPSMODE\r\n", the mode kept ("[??]PRDGPSMODE" for
//                                    another mode)
//   "[OUTPUT]BATSTAT,ONCE"        -> "[BATSTAT]<report>\r\n"
//   "[PWALARMLVL]"                -> "[PWALARMLVL]<report>\r\n"
//   "[RADIO]<seven fields>"       -> "[OK]RADIO\r\n", the settings kept
//   "[OUTPUT]RADIOSTAT,ONCE"      -> "[RADIOSTAT]<report>\r\n", from the kept settings unless a
//                                    report was set
//   "[OUTPUT]ALM1B,ONCE"          -> the almanac frame the receiver holds
//   an "[ALM1B]" frame            -> "[OK]ALM1B\r\n" and the almanac kept when its CRC-16 is
//                                    right, "[??]ALM1B\r\n" otherwise

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CSimSetupCommands {
 public:
  CSimSetupCommands();

  // The answer to a command line (without its line end), or nothing for a command of another
  // kind.
  std::optional<std::string> Answer(const std::string& line);
  // The answer to a binary "[ALM1B]" frame the host injected (CR LF included).
  std::string AnswerAlmanac(const std::string& frame);

  // The status replies' fields ("2,40,10,0,0") in the order the polls get them.
  void SetQuickStartSequence(std::vector<std::string> statuses);
  // The last START line's arguments, empty before one.
  std::string QuickStartArguments() const;
  void SetPosition(std::string fields);
  void SetBatteryReport(std::string fields);
  void SetAlarmLevelReport(std::string fields);
  // A fixed "[RADIOSTAT]" report; empty: built from the kept settings.
  void SetRadioReport(std::string fields);
  std::string RadioSettings() const;
  std::string NavMode(const std::string& mode) const;
  // The almanac frame the receiver holds (CR LF included) and how many were injected.
  std::string Almanac() const;
  void SetAlmanac(std::string frame);
  int InjectedAlmanacs() const;

  // The almanac the receiver holds at first.
  static std::string BuildAlmanac(std::size_t bodySize);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_quickStartSequence;
  std::size_t m_nNextStatus = 0;
  bool m_bQuickStartRunning = false;
  std::string m_strQuickStartArguments;
  std::string m_strPosition = "51,30,0.000000,-2,15,0.000000,45.500000";
  std::map<std::string, std::string> m_navModes;
  std::string m_strBattery = "EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,LOW";
  std::string m_strAlarmLevels = "1,7.0,7.2,7.4";
  std::string m_strRadioReport;
  std::string m_strRadioSettings = "ON,450.125000,500,-110.000000,12,12.5,1";
  std::string m_strAlmanac;
  int m_nInjected = 0;
};
