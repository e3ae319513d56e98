/*
 * Plays the RTK side of the simulated receiver: text commands change a small state of stored base
 * locations, survey, mode and radio settings, and later queries report that state. Answer() splits
 * a line into its bracketed keyword and the arguments, takes the mutex and either replies itself
 * or passes the arguments to a helper that relies on that lock being held. The setters and getters
 * take the same mutex, so a test can arrange or inspect the state while another thread is
 * answering. The binary radio status frame is built from the same state the text commands change.
 */
#include "tests/simreceiver/SimRtk.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace {

// Empty text gives no fields at all, and an empty field after a last comma is dropped: "SET,5,"
// gives two fields, just as "SET,5" does. Empty fields in the middle are kept, so the field counts
// checked by the callers still hold for them.
std::vector<std::string> RtkFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// The whole text must be a number: from_chars stops at the first character it can't use, so "12x",
// an empty text or one with a leading space or plus sign gives nullopt.
std::optional<double> RtkNumber(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Degrees, minutes and seconds as the host writes them; the sign rides on the degrees text.
std::optional<double> Angle(const std::string& d, const std::string& m, const std::string& s) {
  const auto degrees = RtkNumber(d), minutes = RtkNumber(m), seconds = RtkNumber(s);
  if (!degrees || !minutes || !seconds) return std::nullopt;
  // The parts are added as magnitudes and the sign is put on last, so minutes and seconds lead
  // away from zero: "-10","30","36" gives 10 + 0.5 + 0.01, then -10.51. The sign comes from the
  // text because "-0" compares equal to zero as a number; "-0","30","0" must still give -0.5.
  const double magnitude = std::abs(*degrees) + *minutes / 60.0 + *seconds / 3600.0;
  return !d.empty() && d.front() == '-' ? -magnitude : magnitude;
}

std::string Text(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::optional<std::string> CSimRtk::Answer(const std::string& line) {
  const auto close = line.find(']');
  if (line.empty() || line.front() != '[' || close == std::string::npos) return std::nullopt;
  const std::string keyword = line.substr(0, close + 1);
  const std::string args = line.substr(close + 1);
  std::lock_guard lock(m_mutex);
  if (keyword == "[BASETABLE]") return AnswerBaseTable(args);
  if (keyword == "[SELFSURVEY]") return AnswerSurvey(args);
  if (keyword == "[RTKMODE]") {
    if (args.empty()) return "[RTKMODE]" + m_strRtkMode + "\r\n";
    // The mode text is kept unchecked and reported back word for word; RadioModeCode() later reads
    // only its beginning.
    m_strRtkMode = args;
    return std::string("[OK]RTKMODE\r\n");
  }
  if (keyword == "[FREEWAVECONFIG]") {
    const std::vector<std::string> fields = RtkFields(args);
    const auto id = fields.size() == 2 ? RtkNumber(fields[0]) : std::nullopt;
    const auto channel = fields.size() == 2 ? RtkNumber(fields[1]) : std::nullopt;
    // The network and channel are accepted only while the radio kind is the FreeWave one, so a
    // test has to choose it with SetRadioKind() first. A refused command leaves both values as
    // they were.
    if (m_nRadioKind != RADIO_FREEWAVE_900 || !id || !channel) return std::string("[??]FREEWAVECONFIG\r\n");
    m_nNetworkId = static_cast<int>(*id);
    m_nChannel = static_cast<int>(*channel);
    return std::string("[OK]FREEWAVECONFIG\r\n");
  }
  if (keyword == "[RTKRADIOCONFIG]" && args.empty()) {
    const char* radio = m_nRadioKind == RADIO_FREEWAVE_900 ? "FREEWAVE900" : m_nRadioKind == RADIO_SATEL_869 ? "SATEL869" : "NONE";
    return "[RTKRADIOCONFIG]" + std::string(radio) + "," + std::to_string(m_nNetworkId) + "," + std::to_string(m_nChannel) + "\r\n";
  }
  if (keyword == "[OUTPUT]" && args == "RTKRADIOSTATUS1B,ONCE") {
    if (m_bStatusSilent) return std::string();
    RadioStatus status;
    status.radioKind = static_cast<std::uint8_t>(m_nRadioKind);
    status.radioMode = static_cast<std::uint8_t>(RadioModeCode());
    status.networkId = static_cast<std::uint16_t>(m_nNetworkId);
    status.channel = static_cast<std::uint8_t>(m_nChannel);
    status.locationNumber = static_cast<std::uint16_t>(m_nSelected);
    // A running survey shows up in the binary status as well as in the "[SELFSURVEY]" answer,
    // since both read the same flag.
    status.baseStatus = m_bSurveyOn ? 4 : 0;
    return BuildRadioStatus(status);
  }
  return std::nullopt;
}

std::string CSimRtk::AnswerBaseTable(const std::string& args) {
  const std::vector<std::string> fields = RtkFields(args);
  const std::string verb = fields.empty() ? std::string() : fields[0];
  // Worked out before the verb is looked at, and empty when the second field is missing or isn't a
  // whole number from 1 to 200: "7" gives 7, while "0", "2.5" and "201" give nothing. LIST has no
  // second field and doesn't use it.
  const auto slot = [&]() -> std::optional<int> {
    const auto n = fields.size() > 1 ? RtkNumber(fields[1]) : std::nullopt;
    if (!n || *n < 1 || *n > 200 || *n != std::floor(*n)) return std::nullopt;
    return static_cast<int>(*n);
  }();
  // Nine fields are the verb, the slot, three for latitude, three for longitude and the height.
  // Adding to a slot in use replaces its location.
  if (verb == "ADD" && fields.size() == 9 && slot) {
    const auto latitude = Angle(fields[2], fields[3], fields[4]);
    const auto longitude = Angle(fields[5], fields[6], fields[7]);
    const auto height = RtkNumber(fields[8]);
    if (!latitude || !longitude || !height) return "[??]BASETABLE\r\n";
    m_locations[*slot] = {*latitude, *longitude, *height};
    return "[OK]BASETABLE\r\n";
  }
  // Only a slot that holds a location can be selected, whereas DELETE also succeeds on a vacant
  // slot.
  if (verb == "SET" && fields.size() == 2 && slot && m_locations.count(*slot)) {
    m_nSelected = *slot;
    return "[OK]BASETABLE\r\n";
  }
  if (verb == "DELETE" && fields.size() == 2 && slot) {
    m_locations.erase(*slot);
    // Deleting the selected location resets the selection to 0, so the radio status doesn't go on
    // reporting a slot that is gone.
    if (m_nSelected == *slot) m_nSelected = 0;
    return "[OK]BASETABLE\r\n";
  }
  if (verb == "LIST" && fields.size() == 1) {
    std::string answer;
    int empty = 1;
    for (const auto& [number, location] : m_locations) {
      answer += "[BASETABLE]ENTRY " + std::to_string(number) + " " + Text("%.8f", location.dLatitude) + " " +
                Text("%.8f", location.dLongitude) + " " + Text("%.4f", location.dHeight) + "\r\n";
      // Finds the lowest free slot in one pass, which works because the map is walked in ascending
      // order: with 1, 2 and 4 stored, the count goes to 2, then 3, and 4 no longer matches, so
      // the closing all-zero entry carries 3.
      if (number == empty) ++empty;
    }
    return answer + "[BASETABLE]ENTRY " + std::to_string(empty) + " 0 0 0\r\n";
  }
  return "[??]BASETABLE\r\n";
}

std::string CSimRtk::AnswerSurvey(const std::string& args) {
  const std::vector<std::string> fields = RtkFields(args);
  if (args.empty()) {
    if (!m_bSurveyOn) return "[SELFSURVEY]OFF\r\n";
    return "[SELFSURVEY]ON," + std::to_string(m_nSurveyLocation) + ",0," + std::to_string(m_nSurveySeconds) + "\r\n";
  }
  // Reading the first field is fine here: the arguments aren't empty, and RtkFields() then returns
  // at least one field.
  if (fields[0] == "START" && fields.size() == 3) {
    const auto location = RtkNumber(fields[1]), seconds = RtkNumber(fields[2]);
    if (!location || !seconds || *location < 1 || *location > 200) return "[??]SELFSURVEY\r\n";
    m_bSurveyOn = true;
    m_nSurveyLocation = static_cast<int>(*location);
    m_nSurveySeconds = static_cast<int>(*seconds);
    return "[OK]SELFSURVEY\r\n";
  }
  if (fields[0] == "CANCEL" && fields.size() == 1) {
    // Only the flag is cleared; the location and seconds stay stored but aren't reported while the
    // survey is off.
    m_bSurveyOn = false;
    return "[OK]SELFSURVEY\r\n";
  }
  return "[??]SELFSURVEY\r\n";
}

int CSimRtk::RadioModeCode() const {
  // The longer prefix has to be tested before plain "ROVER", which would match it too and give 2
  // instead of 3. A mode that matches none of the prefixes gives 1.
  if (m_strRtkMode.rfind("ROVER,ROVERREPEATER", 0) == 0) return 3;
  if (m_strRtkMode.rfind("ROVER", 0) == 0) return 2;
  if (m_strRtkMode.rfind("RELATIVEBASE", 0) == 0) return 4;
  if (m_strRtkMode.rfind("ABSOLUTEBASE", 0) == 0) return 5;
  return 1;
}

// The order of the calls is the byte layout of the message, so a field can't be moved without
// changing what the host decodes. Week and time of week are fixed, so they don't advance from one
// status to the next.
std::string CSimRtk::BuildRadioStatus(const RadioStatus& s, std::uint8_t version) {
  FrameBuilder frame("[RTKRADIOSTATUS1B]");
  frame.Week(2200).TowMs(100000).TimeQuality(3).Version(version);
  frame.U8(s.radioKind).U8(s.radioMode).U16(s.networkId).U8(s.channel).U16(s.dataReceived).Zeros(5);
  frame.U8(s.satCorrections).Zeros(2).U8(s.connectionValid).U8(s.baseStatus).U16(s.locationNumber);
  frame.Float(s.distance).Float(s.direction).U8(s.connectionKind);
  // Version 0 ends before this byte, so the frame's length depends on the version.
  if (version >= 1) frame.U8(s.satCorrectionsExtra);
  return frame.BuildString();
}

void CSimRtk::SetRadioKind(int kind) {
  std::lock_guard lock(m_mutex);
  m_nRadioKind = kind;
}

void CSimRtk::SetRadioStatusSilent(bool silent) {
  std::lock_guard lock(m_mutex);
  m_bStatusSilent = silent;
}

void CSimRtk::SetSurvey(bool on, int location, int secondsLeft) {
  std::lock_guard lock(m_mutex);
  m_bSurveyOn = on;
  m_nSurveyLocation = location;
  m_nSurveySeconds = secondsLeft;
}

// Stores the location under the number as given, without the 1 to 200 check that ADD makes, and
// leaves the selection alone.
void CSimRtk::AddLocation(int number, const Location& location) {
  std::lock_guard lock(m_mutex);
  m_locations[number] = location;
}

// Returns a copy made under the lock, so the caller can walk it while commands go on changing the
// table.
std::map<int, CSimRtk::Location> CSimRtk::Locations() const {
  std::lock_guard lock(m_mutex);
  return m_locations;
}

int CSimRtk::SelectedLocation() const {
  std::lock_guard lock(m_mutex);
  return m_nSelected;
}

std::string CSimRtk::RtkMode() const {
  std::lock_guard lock(m_mutex);
  return m_strRtkMode;
}

int CSimRtk::NetworkId() const {
  std::lock_guard lock(m_mutex);
  return m_nNetworkId;
}

int CSimRtk::Channel() const {
  std::lock_guard lock(m_mutex);
  return m_nChannel;
}
