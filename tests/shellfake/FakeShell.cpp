/*
 * Turns the calls that dialogs and views make on the main frame into lines of text a test can
 * compare. Each setter records its line first; some then store what a later query answers: the
 * logging and port flags, pane texts, Ethernet values and connection settings. The others leave
 * nothing but their line. GetConnectionSetting is the one query that records itself, so reading a
 * setting shows up among the calls.
 */
#include "tests/shellfake/FakeShell.h"

#include "shell/ShellIds.h"

namespace {

std::string Text(const QString& text) { return text.toStdString(); }
std::string Flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// The old services are fetched in the initializer, before the body replaces them; fetched later,
// the fake would save itself as its own predecessor.
CFakeShell::CFakeShell() : m_pPrevious(GetMainFrameServices()) { SetMainFrameServices(this); }

// Fakes that overlap must end in the reverse order of their creation, or a destroyed one could be
// put back as the frame's services.
CFakeShell::~CFakeShell() { SetMainFrameServices(m_pPrevious); }

int CFakeShell::GetMode() const { return m_nMode; }

void CFakeShell::SetBattery1Status(int state) { Record("SetBattery1Status(" + std::to_string(state) + ")"); }

void CFakeShell::SetBattery2Status(int state) { Record("SetBattery2Status(" + std::to_string(state) + ")"); }

// An empty path means that logging stopped: it is recorded as "SetLogFile()" and clears the flag.
void CFakeShell::SetLogFile(const std::string& path) {
  Record("SetLogFile(" + path + ")");
  m_bLogging = !path.empty();
}

void CFakeShell::SetLogFileNote(const std::string& note) { Record("SetLogFileNote(" + note + ")"); }

void CFakeShell::SetPlayback(const std::string& path, bool paused) {
  Record("SetPlayback(" + path + (paused ? ", paused)" : ")"));
}

void CFakeShell::SetConnectedPort(const std::string& port) {
  Record("SetConnectedPort(" + port + ")");
  m_bPortActive = !port.empty();
}

void CFakeShell::SetStatusPaneText(int paneId, const QString& text) {
  Record("SetStatusPaneText(" + std::to_string(paneId) + ", " + Text(text) + ")");
  m_panes[paneId] = text;
}

// Looks up with find, as operator[] would insert and cannot be used in a const method; a pane
// never written reads as empty.
QString CFakeShell::GetStatusPaneText(int paneId) const {
  const auto pane = m_panes.find(paneId);
  return pane == m_panes.end() ? QString() : pane->second;
}

void CFakeShell::SetEthernetConnection(const std::string& settings) {
  Record("SetEthernetConnection(" + settings + ")");
  m_strEthernetConnection = settings;
}

void CFakeShell::SetEthernetTcp(bool tcp) {
  Record("SetEthernetTcp(" + Flag(tcp) + ")");
  m_bEthernetTcp = tcp;
}

void CFakeShell::SetConnectionBaudRate(int baud) { Record("SetConnectionBaudRate(" + std::to_string(baud) + ")"); }

void CFakeShell::StartAutoBaud() { Record("StartAutoBaud()"); }

void CFakeShell::SaveConnectionSettings() { Record("SaveConnectionSettings()"); }

std::string CFakeShell::GetConnectionSetting(int index) {
  Record("GetConnectionSetting(" + std::to_string(index) + ")");
  const auto setting = m_settings.find(index);
  return setting == m_settings.end() ? std::string() : setting->second;
}

// Indexes outside 0 to 9 are recorded but not kept: after setting 10, GetConnectionSetting(10)
// still answers an empty string.
void CFakeShell::SetConnectionSetting(int index, const std::string& value) {
  Record("SetConnectionSetting(" + std::to_string(index) + ", " + value + ")");
  if (index >= 0 && index <= 9) m_settings[index] = value;
}

void CFakeShell::ShowView(int viewId) { Record("ShowView(" + std::to_string(viewId) + ")"); }

void CFakeShell::ForwardToDashboardMap(int satelliteId) {
  Record("ForwardToDashboardMap(" + std::to_string(satelliteId) + ")");
}

// A null pointer is recorded as "null", which keeps it apart from an empty text, recorded as
// nothing between the parentheses.
void CFakeShell::SetInfoCorrectionTimeout(const QString* text) {
  Record("SetInfoCorrectionTimeout(" + (text ? Text(*text) : std::string("null")) + ")");
}

void CFakeShell::SetInfoRoverCorrections(const QString& text) { Record("SetInfoRoverCorrections(" + Text(text) + ")"); }

void CFakeShell::SetInfoRtkRole(bool base, const QString& text) {
  Record("SetInfoRtkRole(" + Flag(base) + ", " + Text(text) + ")");
}

void CFakeShell::SetInfoNavSummary(const SInfoNavSummary& s) {
  std::string joined;
  // The fields in the order the panel shows them.
  const QString* fields[] = {&s.strHeight,  &s.strLatitude, &s.strLongitude,     &s.strAltitude,  &s.strSatsPosition,
                             &s.strSatsTracked, &s.strSatsVelocity, &s.strPdop, &s.strHdop, &s.strVdop,
                             &s.strNavText, &s.strStatus,   &s.strCorrectionsAge, &s.strGpsTime, &s.strGpsWeek};
  // Compares addresses, not texts, so only the first field goes without a bar and empty fields
  // keep theirs: fifteen empty texts give fourteen bars.
  for (const QString* field : fields) joined += (field == fields[0] ? "" : "|") + Text(*field);
  Record("SetInfoNavSummary(" + joined + ")");
}

void CFakeShell::SetInfoRadioMode(const QString& text) { Record("SetInfoRadioMode(" + Text(text) + ")"); }

void CFakeShell::SetInfoRadioChannel(const QString& text) { Record("SetInfoRadioChannel(" + Text(text) + ")"); }

void CFakeShell::SetInfoRadioNetId(const QString& text) { Record("SetInfoRadioNetId(" + Text(text) + ")"); }
