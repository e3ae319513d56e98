#pragma once
// The receiver's RTK commands as the simulated receiver answers them: the table of reference
// locations, the self survey, the RTK mode, the radio's channel and network, and the radio status
// message by which the host detects the radio. The receiver keeps what the host sets and reports
// it; tests may change the radio it has or silence its status.
//
//   "[BASETABLE]ADD,<n>,<lat d>,<lat m>,<lat s>,<lon d>,<lon m>,<lon s>,<height>"
//                              -> "[OK]BASETABLE\r\n", location n (1..200) kept ("-0" degrees
//                                 make the coordinate negative); "[??]BASETABLE\r\n" for a line
//                                 it cannot read
//   "[BASETABLE]SET,<n>"       -> "[OK]BASETABLE\r\n", n in use ("[??]BASETABLE" for an empty slot)
//   "[BASETABLE]DELETE,<n>"    -> "[OK]BASETABLE\r\n", slot n emptied
//   "[BASETABLE]LIST"          -> one "[BASETABLE]ENTRY <n> <lat> <lon> <height>\r\n" per kept
//                                 location, then one for the first empty slot (all zeros)
//   "[SELFSURVEY]"             -> "[SELFSURVEY]OFF\r\n" or "[SELFSURVEY]ON,<n>,0,<seconds left>\r\n"
//   "[SELFSURVEY]START,<n>,<s>" -> "[OK]SELFSURVEY\r\n", the survey on
//   "[SELFSURVEY]CANCEL"       -> "[OK]SELFSURVEY\r\n", the survey off
//   "[RTKMODE]<role>,<kind>"   -> "[OK]RTKMODE\r\n", the mode kept; "[RTKMODE]" reports it
//   "[FREEWAVECONFIG]<id>,<ch>" -> "[OK]FREEWAVECONFIG\r\n" with a 900-MHz radio, kept;
//                                 "[??]FREEWAVECONFIG\r\n" with another radio
//   "[RTKRADIOCONFIG]"         -> "[RTKRADIOCONFIG]<radio>,<network id>,<channel>\r\n"
//   "[OUTPUT]RTKRADIOSTATUS1B,ONCE" -> the "[RTKRADIOSTATUS1B]" frame of the radio and the kept
//                                 settings (nothing while the status is silenced)

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class CSimRtk {
 public:
  // The radio kinds the status message reports.
  static constexpr int RADIO_NONE = 0;
  static constexpr int RADIO_FREEWAVE_900 = 1;
  static constexpr int RADIO_SATEL_869 = 2;

  struct Location {
    double dLatitude = 0;
    double dLongitude = 0;
    double dHeight = 0;
  };

  // The answer to a command line (without its line end), or nothing for a command of another kind.
  std::optional<std::string> Answer(const std::string& line);

  void SetRadioKind(int kind);
  // While silent, "[OUTPUT]RTKRADIOSTATUS1B,ONCE" gets no answer.
  void SetRadioStatusSilent(bool silent);
  void SetSurvey(bool on, int location, int secondsLeft);
  void AddLocation(int number, const Location& location);

  std::map<int, Location> Locations() const;
  int SelectedLocation() const;
  std::string RtkMode() const;
  int NetworkId() const;
  int Channel() const;

  // The "[RTKRADIOSTATUS1B]" frame (layout version 1) for these fields.
  struct RadioStatus {
    std::uint8_t radioKind = 1;
    std::uint8_t radioMode = 0;
    std::uint16_t networkId = 0;
    std::uint8_t channel = 0;
    std::uint16_t dataReceived = 0;
    std::uint8_t satCorrections = 0;
    std::uint8_t connectionValid = 0;
    std::uint8_t baseStatus = 0;
    std::uint16_t locationNumber = 0;
    float distance = 0;
    float direction = 0;
    std::uint8_t connectionKind = 0;
    std::uint8_t satCorrectionsExtra = 0;
  };
  static std::string BuildRadioStatus(const RadioStatus& status, std::uint8_t version = 1);

 private:
  std::string AnswerBaseTable(const std::string& args);
  std::string AnswerSurvey(const std::string& args);
  int RadioModeCode() const;

  mutable std::mutex m_mutex;
  std::map<int, Location> m_locations;
  int m_nSelected = 0;
  bool m_bSurveyOn = false;
  int m_nSurveyLocation = 0;
  int m_nSurveySeconds = 0;
  std::string m_strRtkMode = "OFF,NORADIO";
  int m_nRadioKind = RADIO_FREEWAVE_900;
  bool m_bStatusSilent = false;
  int m_nNetworkId = 1;
  int m_nChannel = 1;
};
