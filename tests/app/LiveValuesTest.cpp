// What is shown of the receiver is current, and comes back: every view of the catalogue, the
// information panel and the status bar's receiver panes, in the whole main frame against the
// simulated receiver through the real port dialog (or the playback dialog). Nothing passes for
// current after 3 s of silence, a lost link, a Disconnect (with the receiver's packets still on
// their way), a playback's end or a view's closing; every value comes back with the next packets,
// the answers the views had asked for too, without a Refresh. A lost fix leaves no motion, a
// solution heard once or right after a silence goes stale as any other, and a paused playback
// says so. The values are read where the user sees them (cells, texts, gauge needles, plotted
// satellites, the corrections-age marker, the battery panes), each of a kind; a live view shows
// every kind its row names. A view of the catalogue without a row fails. The converse holds too:
// what a user does that is no ending (every window opened and closed, every Refresh, Close All,
// a rate or a navigation mode changed) leaves every value shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/InfoPanel.h"
#include "app/Resource.h"
#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/FrameBuilder.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimSkyMessages.h"
#include "views/CorvantaSatellites.h"
#include "views/MessageViewDashBoard.h"
#include "views/MessageViewRawData.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewMeas1b.h"
#include "views/NewMessageViewNmea.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/NewMessageViewRTK.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/NewMessageViewSkyPlot.h"
#include "views/NewMessageViewWizard.h"
#include "views/base/MessageTab.h"

namespace {

constexpr std::uint16_t kWeek = 2300;

std::uint32_t TowMsOf(std::uint32_t second) { return 300000 + second * 1000; }

// What a second of the receiver leaves out, or brings besides, or how it differs.
enum SecondParts : unsigned { EVERYTHING = 0, NO_FIX = 1, NO_SOLUTION = 2, WITH_ANSWERS = 4, NO_LIST = 8, SBAS_FIX = 16 };

// The fix of the receiver: with Corvanta corrections, or with SBAS ones once those are off.
std::uint8_t FixModeOf(unsigned parts) {
  return (parts & SBAS_FIX) ? CSimSkyMessages::MODE_DGPS_WAAS : CSimSkyMessages::MODE_CORVANTA_DUAL;
}

// One message of the receiver at a second of its run ("PVT1B", "NMEAGGA"); empty for one it does
// not send.
std::string ReceiverMessage(const std::string& name, std::uint32_t second, unsigned parts = EVERYTHING) {
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  const std::uint32_t towMs = TowMsOf(second);
  if (name == "PVT1B") return messages.Pvt(kWeek, towMs, FixModeOf(parts));
  if (name == "CVSTATUS1B" || name == "CVSATLIST1B") {
    CSimCorvanta corvanta;
    corvanta.SetGpsTime(kWeek, towMs);
    return corvanta.Answer("[OUTPUT]" + name + ",ONCE").value_or("");
  }
  if (name == "RTKRADIOSTATUS1B") {
    FrameBuilder radio("[RTKRADIOSTATUS1B]");
    radio.U8(1).U8(4).U16(4321).U8(7).U16(98).U32(0).U8(0).U8(9).U16(0).U8(1).U8(2).U16(3).Float(10).Float(20).U8(1);
    return radio.BuildString();
  }
  if (name.rfind("NMEA", 0) == 0) return messages.Nmea(name, kWeek, towMs);
  return messages.Binary(name, kWeek, towMs);
}

// The receiver's answers to the views' queries ("[OUTPUT]...,ONCE" aside).
const std::map<std::string, std::string>& Answers() {
  static const std::map<std::string, std::string> answers = {
      {"[OUTPUT]", "[OUTPUT]NMEAGGA,ONTIME,1\r\n"},
      {"[VERSION]", "[VERSION]NAV,1.2.3\r\n"},
      {"[PROCESSRATE]", "[PROCESSRATE]1,1\r\n"},
      {"[ANTENNAHEIGHT]", "[ANTENNAHEIGHT]ON,1234,-5,60\r\n"},
      {"[CORVANTAMODE]", "[CORVANTAMODE]GNSS\r\n"},
      {"[PRDGPSTIMEOUT]", "[PRDGPSTIMEOUT]CVQRX,600\r\n[PRDGPSTIMEOUT]WAASEGNOS,300\r\n"},
      {"[BATSTAT]", "[BATSTAT]EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,LOW\r\n"},
  };
  return answers;
}

// One second of the receiver: every message the views show at their rates (the satellite list
// every ten seconds, ahead of the status in its epoch, as the receiver sends them, unless it
// sends the list only when asked); a log of it holds the answers too.
std::string ReceiverSecond(std::uint32_t second, unsigned parts = EVERYTHING) {
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  std::string bytes;
  if (parts & NO_FIX) bytes += messages.PvtWithoutFix(kWeek, TowMsOf(second), CSimSkyMessages::MODE_CORVANTA_DUAL);
  else if (!(parts & NO_SOLUTION)) bytes += ReceiverMessage("PVT1B", second, parts);
  std::vector<std::string> names = {"CHNLSTATUS1B", "MEAS1B"};
  if (second % 10 == 0 && !(parts & NO_LIST)) names.push_back("CVSATLIST1B");
  for (const char* name : {"CVSTATUS1B", "NMEAGGA", "NMEARMC", "RTKRADIOSTATUS1B"}) names.push_back(name);
  for (const std::string& name : names) bytes += ReceiverMessage(name, second);
  if (parts & WITH_ANSWERS) {
    for (const auto& [query, answer] : Answers()) bytes += answer;
  }
  return bytes;
}

// A value on screen as "kind: text".
using Values = std::vector<std::string>;
using Kinds = std::set<std::string>;

void Add(Values& values, const char* kind, const QString& text) {
  if (!text.trimmed().isEmpty()) values.push_back(std::string(kind) + ": " + text.toStdString());
}

std::string KindOf(const std::string& value) { return value.substr(0, value.find(": ")); }

Kinds KindsOf(const Values& values) {
  Kinds kinds;
  for (const std::string& value : values) kinds.insert(KindOf(value));
  return kinds;
}

// The satellites a sky plot's scene draws, the correction satellites of the Corvanta list apart.
void AddPlotted(Values& values, const QString& scene) {
  const QRegularExpression plotted("ToolTip='PRN (\\d+)");
  for (auto it = plotted.globalMatch(scene); it.hasNext();) {
    const QString id = it.next().captured(1);
    Add(values, id.toInt() >= 320 && id.toInt() <= 680 ? "correction satellite" : "satellite", id);
  }
}

// Every cell of the list that holds a text.
void AddCells(Values& values, CListCtrlEx& list) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    for (int column = 0; column < list.GetColumnCount(); ++column) Add(values, "cell", list.GetItemText(row, column));
}

using Reader = std::function<Values(CMessageViewBase&)>;

// A gauge shows a value while it draws its needle.
void AddGauge(Values& values, const CDashBoardGaugeWnd& gauge) {
  Add(values, "gauge text", gauge.GetText());
  if (gauge.HasValue()) Add(values, "gauge needle", QString::number(gauge.GetValue()));
}

Values DashboardShows(CMessageViewBase& view) {
  auto& dashboard = dynamic_cast<CMessageViewDashBoard&>(view);
  Values values;
  const CPanePVT1B& pvt = dashboard.GetPanePvt();
  for (const QString* text : {&pvt.m_strLatitude, &pvt.m_strLongitude, &pvt.m_strHeight, &pvt.m_strAltitude})
    Add(values, "position", *text);
  AddGauge(values, dashboard.GetPaneVelocity().GetSpeedGauge());
  AddGauge(values, dashboard.GetPaneVelocity().GetHeadingGauge());
  if (const int channel = dashboard.GetPaneCorvanta().GetChannel(); channel != 0) Add(values, "coverage map", QString::number(channel));
  AddPlotted(values, dashboard.GetSkyPlot().GetSceneMarkup());
  return values;
}

Values PvtShows(CMessageViewBase& view) {
  auto& pvt = dynamic_cast<CNewMessageViewPvt1b&>(view);
  Values values;
  const CPVTPanePVT& p = pvt.GetPanePvt();
  for (const QString* text : {&p.m_strLatitude, &p.m_strLongitude, &p.m_strHeight, &p.m_strAltitude, &p.m_strDatum, &p.m_strGeoid})
    Add(values, "position", *text);
  for (const QString* text : {&p.m_strNavRate, &p.m_strMeasRate}) Add(values, "rate", *text);
  const CPVTPaneVelocity& v = pvt.GetPaneVelocity();
  for (const QString* text : {&v.m_strEast, &v.m_strNorth, &v.m_strUp, &v.m_strGroundSpeed, &v.m_strGroundTrack})
    Add(values, "velocity", *text);
  const CPVTPaneErrorEstimate& e = pvt.GetPaneErrorEstimate();
  for (const QString* text : {&e.m_strPositionFom, &e.m_strTimeFom, &e.m_strSigmaEast, &e.m_strSigmaNorth, &e.m_strSigmaUp,
                              &e.m_strPdop, &e.m_strHdop, &e.m_strVdop})
    Add(values, "error", *text);
  const CPVTPaneNavigationStatus& n = pvt.GetPaneNavigationStatus();
  for (const QString* text : {&n.m_strNavMode, &n.m_strConstellation, &n.m_strCorrectionKind}) Add(values, "status", *text);
  Add(values, "correction age", n.m_strCorrectionAge);
  if (n.m_strAgeLimit != "n/a") Add(values, "age limit", n.m_strAgeLimit);
  if (n.m_bGpsMode || n.m_bGnssMode) Add(values, "engine mode", n.m_bGnssMode ? "GNSS" : "GPS");
  const CPVTPaneAntenna& a = pvt.GetPaneAntenna();
  for (const QString* text : {&a.m_strPhaseCenter, &a.m_strSlantRange, &a.m_strRadius}) Add(values, "antenna", *text);
  const CPVTPaneSolidEarth& t = pvt.GetPaneSolidEarth();
  for (const QString* text : {&t.m_strNorth, &t.m_strEast, &t.m_strUp}) Add(values, "tide", *text);
  if (pvt.GetSolutionPlot().IsNewestMarked()) Add(values, "plot newest", "marked");
  return values;
}

// The satellite list's rows but the automatic choice are values: listed satellites, or rows that
// stand for the table's entries.
Values CorvantaShows(CMessageViewBase& view) {
  auto& corvanta = dynamic_cast<CNewMessageViewCorvanta&>(view);
  Values values;
  CCorvantaPaneCorvanta& status = corvanta.GetPaneCorvanta();
  if (status.m_wndSignal.HasSignalValue()) Add(values, "signal", QString::number(status.m_wndSignal.GetSignalStrength()));
  if (status.m_sSatelliteId >= 0) Add(values, "Sat. ID", QString::number(status.m_sSatelliteId));
  if (status.m_wndImage.GetSatelliteId() != 0) Add(values, "map", QString::number(status.m_wndImage.GetSatelliteId()));
  CXTPReportControl& report = corvanta.GetPaneLocation().GetReport();
  for (int row = 0; row < report.GetRecordCount(); ++row) {
    const auto* record = dynamic_cast<const CCorvantaSatRecord*>(report.GetRecord(row));
    if (!record || record->GetKind() == CCorvantaSatRecord::Kind::Auto) continue;
    const bool listed = record->GetKind() == CCorvantaSatRecord::Kind::Listed;
    Add(values, listed ? "listed" : "row", listed ? QString::number(record->GetSatId()) : record->GetItem(0)->GetCaption(nullptr));
  }
  return values;
}

Values ChannelStatusShows(CMessageViewBase& view) {
  auto& channels = dynamic_cast<CNewMessageViewChannelStatus&>(view);
  Values values;
  for (int list : {CNewMessageViewChannelStatus::LIST_GPS, CNewMessageViewChannelStatus::LIST_GLONASS, CNewMessageViewChannelStatus::LIST_SBAS})
    AddCells(values, channels.GetList(list));
  return values;
}

Values MeasurementsShow(CMessageViewBase& view) {
  auto& meas = dynamic_cast<CNewMessageViewMeas1b&>(view);
  Values values;
  for (CListCtrlEx* list : {&meas.GetGpsList(), &meas.GetGlonassList(), &meas.GetSbasList()}) AddCells(values, *list);
  return values;
}

Values ReceiverOptionsShow(CMessageViewBase& view) {
  CReceiverOptionsPaneFirmwareInfo& info = dynamic_cast<CNewMessageViewReceiverOptions&>(view).GetFirmwareInfoPane();
  Values values;
  for (const QString* text : {&info.m_strNavigation, &info.m_strBoot1, &info.m_strBoot2, &info.m_strPioBoot, &info.m_strPioApp,
                              &info.m_strBluetooth})
    Add(values, "version", *text);
  return values;
}

Values SkyPlotShows(CMessageViewBase& view) {
  Values values;
  AddPlotted(values, dynamic_cast<CNewMessageViewSkyPlot&>(view).GetSkyPlot().GetSceneMarkup());
  return values;
}

Values NmeaShows(CMessageViewBase& view) {
  auto& nmea = dynamic_cast<CNewMessageViewNmea&>(view);
  Values values;
  bool everyRate = true;
  for (int row = 0; row < nmea.GetRowCount(); ++row) {
    Add(values, "sentence", nmea.GetSentence(row));
    if (nmea.GetRate(row) != RATE_UNKNOWN && nmea.GetRate(row) != RATE_OFF) Add(values, "rate", nmea.GetSentenceId(row));
    everyRate = everyRate && nmea.GetRate(row) != RATE_UNKNOWN;
  }
  // An off sentence's rate is a value too: "Off", not "??".
  if (everyRate) Add(values, "every rate", "known");
  return values;
}

// The monitor is a history: what it shows last is the receiver's present traffic unless a line
// after it says the receiver is no longer heard.
Values RawDataShows(CMessageViewBase& view) {
  const QStringList lines = dynamic_cast<MessageViewRawData&>(view).GetPage().GetDisplay().GetWindowText().split(
      QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  Values values;
  if (!lines.isEmpty() && !lines.last().startsWith("--- ")) Add(values, "last line", lines.last());
  return values;
}

Values RtkShows(CMessageViewBase& view) {
  auto& rtk = dynamic_cast<CNewMessageViewRTK&>(view);
  Values values;
  const CRTKPaneBaseInfo& base = rtk.GetBaseStatus();
  const CRTKPaneInfo& radio = rtk.GetRadioData();
  for (const QString* text : {&base.m_strBaseStatus, &base.m_strSatCorrections, &base.m_strLocationNumber, &base.m_strDistance,
                              &base.m_strDirection, &radio.m_strDataReceived, &radio.m_strRadioConnection})
    Add(values, "radio", *text);
  return values;
}

Values WizardShows(CMessageViewBase& view) {
  auto& wizard = dynamic_cast<CNewMessageViewWizard&>(view);
  Values values;
  Add(values, "mode", wizard.GetStep1().GetDlgItemText(CWizardPaneWizard1::IDC_STATIC_CURRENT_MODE));
  Add(values, "channel", wizard.GetStep2().GetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_CHANNEL));
  Add(values, "network", wizard.GetStep2().GetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_NETWORK));
  CWizardPaneWizard3& step3 = wizard.GetStep3();
  for (const QString* text : {&step3.m_strCurrentLatitude, &step3.m_strCurrentLongitude, &step3.m_strCurrentAltitude})
    if (!text->startsWith("XXX")) Add(values, "position", *text);
  return values;
}

// The pane of a view whose Refresh button asks the receiver for what the view shows.
using RefreshPane = std::function<CDockingPane*(CMessageViewBase&)>;
template <typename View>
RefreshPane PaneOf(UINT id) {
  return [id](CMessageViewBase& view) { return dynamic_cast<View&>(view).GetPaneManager().FindPane(id); };
}

// Every view of the catalogue: how it is read, the kinds of value it shows of a live receiver and
// of the answers to its requests, and its Refresh (none for a view that asks for nothing more than
// the receiver streams).
struct ViewRow {
  Reader shows;
  Kinds live;
  Kinds answered;
  RefreshPane refresh;
};

const std::map<int, ViewRow>& ViewRows() {
  static const std::map<int, ViewRow> rows = {
      {IDS_VIEW_DASHBOARD,
       {DashboardShows, {"position", "gauge needle", "gauge text", "coverage map", "satellite", "correction satellite"}, {},
        PaneOf<CMessageViewDashBoard>(CMessageViewDashBoard::IDP_PVT)}},
      {IDS_VIEW_PVT,
       {PvtShows, {"position", "velocity", "error", "status", "correction age", "tide", "plot newest"},
        {"rate", "age limit", "engine mode", "antenna"}, PaneOf<CNewMessageViewPvt1b>(CNewMessageViewPvt1b::IDP_PVT)}},
      {IDS_VIEW_CORVANTA,
       {CorvantaShows, {"signal", "Sat. ID", "map", "listed"}, {}, PaneOf<CNewMessageViewCorvanta>(CNewMessageViewCorvanta::IDP_CORVANTA)}},
      {IDS_VIEW_CHANNEL_STATUS,
       {ChannelStatusShows, {"cell"}, {}, PaneOf<CNewMessageViewChannelStatus>(CNewMessageViewChannelStatus::IDP_GPS)}},
      {IDS_VIEW_MEAS1B, {MeasurementsShow, {"cell"}, {}, PaneOf<CNewMessageViewMeas1b>(CNewMessageViewMeas1b::IDP_GPS)}},
      {IDS_VIEW_RECEIVER_OPTIONS,
       {ReceiverOptionsShow, {}, {"version"},
        PaneOf<CNewMessageViewReceiverOptions>(CNewMessageViewReceiverOptions::IDP_FIRMWARE_INFO)}},
      {IDS_VIEW_SKYPLOT,
       {SkyPlotShows, {"satellite", "correction satellite"}, {}, PaneOf<CNewMessageViewSkyPlot>(CNewMessageViewSkyPlot::IDP_SATELLITE_LOCATIONS)}},
      {IDS_VIEW_NMEA, {NmeaShows, {"sentence"}, {"rate", "every rate"}, PaneOf<CNewMessageViewNmea>(CNewMessageViewNmea::IDP_SENTENCES)}},
      {IDS_VIEW_RAW_DATA, {RawDataShows, {"last line"}, {}, nullptr}},
      {IDS_VIEW_RTK, {RtkShows, {"radio"}, {}, nullptr}},
      {IDS_VIEW_WIZARD, {WizardShows, {"mode", "channel", "network", "position"}, {}, nullptr}},
  };
  return rows;
}

constexpr const char* kPanel = "information panel";
constexpr const char* kStatusBar = "status bar";

// The information panel: its summary (but the navigation text, which names the reason), the kind
// of corrections, and the corrections-age marker as it is drawn.
Values PanelShows(CInfoPanel& panel) {
  Values values;
  const SInfoNavSummary& s = panel.GetNavSummary();
  const std::pair<const char*, const QString*> fields[] = {
      {"position", &s.strHeight},       {"position", &s.strLatitude},       {"position", &s.strLongitude},
      {"position", &s.strAltitude},     {"satellites", &s.strSatsPosition}, {"satellites", &s.strSatsTracked},
      {"satellites", &s.strSatsVelocity}, {"dop", &s.strPdop},            {"dop", &s.strHdop},
      {"dop", &s.strVdop},              {"status", &s.strStatus},           {"correction age", &s.strCorrectionsAge},
      {"time", &s.strGpsTime},          {"time", &s.strGpsWeek}};
  for (const auto& [kind, text] : fields) Add(values, kind, *text);
  if (panel.GetRoverCorrections() != "none") Add(values, "corrections", panel.GetRoverCorrections());
  const QImage drawn = panel.Render();
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      if (drawn.pixel(x, y) == qRgb(0, 0, 255)) {
        Add(values, "corrections-age marker", "drawn");
        return values;
      }
    }
  }
  return values;
}

const Kinds kPanelLive = {"position", "satellites", "dop", "status", "correction age", "time", "corrections", "corrections-age marker"};
// The status bar's receiver panes: the batteries of its "[BATSTAT]" answer.
const Kinds kStatusBarAnswered = {"battery"};

// What a solution without a fix must not leave of the moving one before it: its motion, its
// corrections' age, its place as the newest on the plot.
const Kinds kMotionKinds = {"gauge needle", "gauge text", "velocity", "error", "correction age", "plot newest", "corrections-age marker"};
// What the solution alone brings.
const Kinds kSolutionKinds = {"position", "gauge needle", "gauge text", "velocity", "error", "status", "correction age", "tide",
                              "plot newest", "satellites", "dop", "time", "corrections", "corrections-age marker"};

enum class Condition {
  Silence,
  LostLink,
  Disconnect,
  PlaybackEnd,
  CloseAllAndReopen,
  LostFix,
  HeardOnce,
  StopsRightAfterSilence,
  PausedPlayback,
};

struct ConditionCase {
  const char* name;
  int mode;
  Condition condition;
};
void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.name; }

// The frame of a mode with every view of the catalogue active, and what the tests of what it shows
// do with it.
class LiveValuesFixture : public ReceiverLinkFixture {
 protected:
  void ShowEveryView(int mode) {
    BuildShownFrame(mode);
    // Every view of the catalogue is active (the frame makes those of its mode).
    for (const CatalogueRow& row : frame->GetCatalogue()) {
      if (!row.IsView() || !row.InMode(frame->GetMode())) continue;
      ASSERT_TRUE(ViewRows().count(row.id)) << "the view " << row.id << " has no row in this table";
      frame->ShowView(row.id);
    }
  }

  // The simulated receiver on a pseudo-terminal, answering the views' requests as of the second
  // its output has reached.
  std::unique_ptr<CSimReceiver> StartReceiver() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    sim->SetCommandHandler([this](const std::string& line) -> std::optional<std::string> {
      if (const auto answer = Answers().find(line); answer != Answers().end()) return answer->second;
      const std::string output = "[OUTPUT]", once = ",ONCE";
      if (line.rfind(output, 0) == 0 && line.size() > output.size() + once.size() && line.ends_with(once))
        return ReceiverMessage(line.substr(output.size(), line.size() - output.size() - once.size()), m_nSecond, m_nParts);
      // Without its Corvanta corrections the receiver falls back on SBAS ones.
      if (line == "[PRDGPSMODE]CVQRX,OFF") m_nParts |= SBAS_FIX;
      if (line == "[PRDGPSMODE]CVQRX,ON") m_nParts &= ~SBAS_FIX;
      return std::nullopt;
    });
    return sim;
  }

  // The receiver sends its seconds from the first on.
  void Send(CSimReceiver& sim, std::uint32_t first, std::uint32_t count, unsigned parts = EVERYTHING) {
    for (std::uint32_t second = first; second < first + count; ++second) {
      m_nSecond = second;
      sim.Send(ReceiverSecond(second, parts | m_nParts));
    }
  }

  // Every Refresh button that asks the receiver for what its view shows, pressed.
  void PressRefreshes() {
    ASSERT_TRUE(PumpPosted());
    for (const auto& view : frame->GetViews()) {
      const RefreshPane& refresh = ViewRows().at(view->GetViewId()).refresh;
      if (!refresh) continue;
      CDockingPane* pane = refresh(*view);
      ASSERT_NE(pane, nullptr) << view->GetTitle().toStdString();
      ASSERT_TRUE(pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH)) << view->GetTitle().toStdString();
    }
  }

  // The receiver is heard: three seconds from the first (the views' Refresh buttons pressed first
  // when the answers are wanted too; the plot marks its newest position from the second position
  // the view passes on), and every view shows all it shows of a live receiver.
  void ShowLive(CSimReceiver& sim, std::uint32_t first, bool answered) {
    m_nSecond = first;
    if (answered) {
      ASSERT_NO_FATAL_FAILURE(PressRefreshes());
    }
    Send(sim, first, 3);
    ExpectAllLive(answered);
  }

  // What every view, the panel and the status bar show, by name; empty lists for those that show
  // nothing.
  std::map<std::string, Values> Shown() {
    std::map<std::string, Values> shown;
    for (const auto& view : frame->GetViews()) shown[view->GetTitle().toStdString()] = ViewRows().at(view->GetViewId()).shows(*view);
    shown[kPanel] = PanelShows(frame->GetDockBarTools().GetInfoPanel());
    Values& bar = shown[kStatusBar];
    for (const int pane : {ID_INDICATOR_BATTERY1, ID_INDICATOR_BATTERY2}) Add(bar, "battery", frame->GetStatusPaneText(pane));
    return shown;
  }

  // The kinds each shows of a live receiver, and of the answers to the views' requests.
  std::map<std::string, Kinds> LiveKinds(bool answered) {
    std::map<std::string, Kinds> kinds;
    for (const auto& view : frame->GetViews()) {
      const ViewRow& row = ViewRows().at(view->GetViewId());
      Kinds& expected = kinds[view->GetTitle().toStdString()] = row.live;
      if (answered) expected.insert(row.answered.begin(), row.answered.end());
    }
    kinds[kPanel] = kPanelLive;
    kinds[kStatusBar] = answered ? kStatusBarAnswered : Kinds{};
    return kinds;
  }

  static std::string Describe(const std::map<std::string, Values>& shown) {
    std::string text;
    for (const auto& [name, values] : shown) {
      text += name + ":";
      for (const std::string& value : values) text += " [" + value + "]";
      text += "\n";
    }
    return text;
  }

  // Each kind expected of those shown that they do not show, as " name kind;" in turn.
  static std::string Missing(const std::map<std::string, Kinds>& expected, const std::map<std::string, Values>& shown) {
    std::string missing;
    for (const auto& [name, values] : shown) {
      const Kinds kinds = KindsOf(values);
      for (const std::string& kind : expected.at(name))
        if (!kinds.count(kind)) missing += " " + name + " " + kind + ";";
    }
    return missing;
  }

  // Waits until every view, the panel and the status bar show every kind of value they show of a
  // live receiver (and of the answers the views asked for).
  void ExpectAllLive(bool answered) {
    const std::map<std::string, Kinds> expected = LiveKinds(answered);
    std::string missing;
    const auto allLive = [&] {
      missing = Missing(expected, Shown());
      return missing.empty();
    };
    EXPECT_TRUE(RunEventsUntil(allLive)) << "not shown:" << missing << "\n" << Describe(Shown());
  }

  // Nothing is shown as current by those named (all when none is), of the kinds given (any when
  // none is).
  void ExpectNoneCurrent(const std::set<std::string>& names = {}, const Kinds& kinds = {}) {
    std::map<std::string, Values> current;
    for (const auto& [name, values] : Shown()) {
      if (!names.empty() && !names.count(name)) continue;
      for (const std::string& value : values)
        if (kinds.empty() || kinds.count(KindOf(value))) current[name].push_back(value);
    }
    EXPECT_TRUE(current.empty()) << "still shown as current:\n" << Describe(current);
  }

  CConfigureSimulationDlg& Playback() { return *dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION)); }

  // Plays a log of half a minute of the receiver, with the answers it gave, over and over: however
  // slow the machine, a round shows what a live receiver shows before the next ends. Its path.
  std::string Play(std::uint32_t first) {
    std::string log;
    for (std::uint32_t second = first; second < first + 30; ++second) log += ReceiverSecond(second, WITH_ANSWERS);
    const std::string path = m_dir.WriteFile("run" + std::to_string(first) + ".DAT", log).string();
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(path));
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "1");
    Playback().CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_CHECKED);
    Playback().OnBtnPlay();
    return path;
  }

  // The receiver's second has reached the windows: the NMEA view shows its GGA sentence, which
  // comes after the binary messages of the second.
  void AwaitSecond(std::uint32_t second) {
    std::string gga = ReceiverMessage("NMEAGGA", second);
    while (!gga.empty() && (gga.back() == '\r' || gga.back() == '\n')) gga.pop_back();
    auto& nmea = dynamic_cast<CNewMessageViewNmea&>(*frame->FindView(IDS_VIEW_NMEA));
    const auto shown = [&] {
      for (int row = 0; row < nmea.GetRowCount(); ++row)
        if (nmea.GetSentence(row).toStdString() == gga) return true;
      return false;
    };
    ASSERT_TRUE(RunEventsUntil(shown)) << "the receiver's second " << second << " never came";
  }

  // The seconds from the first bring all but the solution, each then a tick of the frame's clock.
  void TicksWithoutSolution(CSimReceiver& sim, std::uint32_t first, int ticks) {
    for (std::uint32_t second = first; second < first + static_cast<std::uint32_t>(ticks); ++second) {
      Send(sim, second, 1, NO_SOLUTION);
      ASSERT_NO_FATAL_FAILURE(AwaitSecond(second));
      Tick();
    }
    ASSERT_TRUE(PumpPosted());
  }

  // Waits until the panel shows the solution of that second.
  void AwaitSolution(std::uint32_t second) {
    const QString time = QString::number(TowMsOf(second) / 1000);
    ASSERT_TRUE(RunEventsUntil([&] { return frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strGpsTime == time; }))
        << "the solution of second " << second << " never reached the panel";
    ASSERT_TRUE(PumpPosted());
  }

  // The receiver's next second has reached every window, the frame's clock ticks, and everything
  // is shown.
  void NextSecond(CSimReceiver& sim) {
    Send(sim, m_nNext, 1);
    ASSERT_NO_FATAL_FAILURE(AwaitSecond(m_nNext));
    ++m_nNext;
    Tick();
    ASSERT_TRUE(PumpPosted());
    ExpectAllLive(true);
  }

  std::uint32_t m_nNext = 10;
  std::atomic<std::uint32_t> m_nSecond{0};
  // How the receiver's seconds differ from its plain ones (the receiver thread reads it too).
  std::atomic<unsigned> m_nParts{EVERYTHING};
  TempDir m_dir;
};

class LiveValuesTest : public LiveValuesFixture, public ::testing::WithParamInterface<ConditionCase> {
 protected:
  void SetUp() override { ShowEveryView(GetParam().mode); }
};

}  // namespace

TEST_P(LiveValuesTest, WhatIsShownIsCurrentAndComesBack) {
  switch (GetParam().condition) {
    case Condition::PlaybackEnd: {
      Play(10);
      ExpectAllLive(true);
      // The round that plays now is the last: it ends at the end of its file.
      Playback().CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_UNCHECKED);
      ASSERT_TRUE(RunEventsUntil([&] { return frame->GetSimulationState() == SIM_STOPPED; }));
      ASSERT_TRUE(PumpPosted());
      ExpectNoneCurrent();
      Play(20);
      ExpectAllLive(true);
      return;
    }
    case Condition::PausedPlayback: {
      // Paused, the picture stands still: the status bar says that it is a playback, and paused.
      const QString before = ControlPane();
      const std::string path = Play(10);
      ExpectAllLive(true);
      EXPECT_EQ(ControlPane().toStdString(), "Playback of " + path);
      Playback().OnBtnPlay();
      ASSERT_EQ(frame->GetSimulationState(), SIM_PAUSED);
      EXPECT_EQ(ControlPane().toStdString(), "Playback of " + path + ": paused");
      Playback().OnBtnPlay();
      EXPECT_EQ(ControlPane().toStdString(), "Playback of " + path);
      Playback().OnBtnStop();
      EXPECT_EQ(ControlPane(), before);
      return;
    }
    default: break;
  }
  auto sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  switch (GetParam().condition) {
    case Condition::LostFix: {
      // The receiver moving, then reporting no fix.
      ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, 10, false));
      Send(*sim, 13, 2, NO_FIX);
      ASSERT_TRUE(RunEventsUntil([&] { return frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strStatus == "No Status Available"; }))
          << "the solution without a fix never reached the panel";
      ASSERT_TRUE(PumpPosted());
      ExpectNoneCurrent({}, kMotionKinds);
      // The whole window with the dashboard in front, for the eye.
      CMessageTab& tab = frame->GetMainView().GetMessageTab();
      tab.SetCurSel(tab.FindItem(frame->FindView(IDS_VIEW_DASHBOARD)));
      ASSERT_TRUE(PumpPosted());
      WriteScreenshot(frame->GetWidget()->grab().toImage(), "lost_fix.png");
      return;
    }
    case Condition::HeardOnce: {
      // No solution streams; the PVT view's Refresh asks for one ("[OUTPUT]PVT1B,ONCE"). Heard once,
      // it is current for no longer than any message whose period is not known.
      Send(*sim, 10, 2, NO_SOLUTION);
      CDockingPane* refresh = ViewRows().at(IDS_VIEW_PVT).refresh(*frame->FindView(IDS_VIEW_PVT));
      ASSERT_TRUE(refresh && refresh->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
      ASSERT_NO_FATAL_FAILURE(AwaitSolution(11));
      // The views show a stream's first message once the throttle's interval is over (north: the
      // receiver's place, not a placeholder).
      auto& pvt = dynamic_cast<CNewMessageViewPvt1b&>(*frame->FindView(IDS_VIEW_PVT));
      auto& dashboard = dynamic_cast<CMessageViewDashBoard&>(*frame->FindView(IDS_VIEW_DASHBOARD));
      ASSERT_TRUE(RunEventsUntil([&] {
        return pvt.GetPanePvt().m_strLatitude.startsWith('N') && dashboard.GetPanePvt().m_strLatitude.startsWith('N');
      })) << "the solution asked for never showed";
      ASSERT_NO_FATAL_FAILURE(TicksWithoutSolution(*sim, 12, 4));
      ExpectNoneCurrent({}, kSolutionKinds);
      return;
    }
    case Condition::StopsRightAfterSilence: {
      // The receiver is back after a silence, its first epoch bringing the satellite list ahead of
      // the status: everything shows again. Then the solution stops while the rest comes: the
      // silence is no period of it.
      ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, 10, false));
      ASSERT_TRUE(TickUntil([&] { return ControlPane().contains("No data from the receiver"); })) << ControlPane().toStdString();
      Send(*sim, 20, 1);
      ASSERT_NO_FATAL_FAILURE(AwaitSolution(20));
      ExpectAllLive(false);
      ASSERT_NO_FATAL_FAILURE(TicksWithoutSolution(*sim, 21, 4));
      ExpectNoneCurrent({}, kSolutionKinds);
      return;
    }
    default: break;
  }

  ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, 10, true));
  std::set<std::string> ended;
  switch (GetParam().condition) {
    case Condition::Silence:
      ASSERT_TRUE(TickUntil([&] { return ControlPane().contains("No data from the receiver"); })) << ControlPane().toStdString();
      break;
    case Condition::LostLink:
      sim->Unplug();
      ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected(); })) << ControlPane().toStdString();
      sim = StartReceiver();
      break;
    case Condition::Disconnect: {
      // The receiver's packets are on their way to the windows (posted, not yet handled) as the
      // link closes: at least a copy of each for the two views that take everything.
      const HWND window = frame->GetSafeHwnd();
      const std::size_t queued = GetQueuedMessageCount(window);
      sim->Send(ReceiverSecond(13));
      ASSERT_TRUE(WaitQueued(window, queued + 14)) << "the receiver's packets never came";
      Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
      break;
    }
    case Condition::CloseAllAndReopen: {
      // Reopened, a view has heard nothing since it closed; its requests go out again, and the
      // receiver's answers wait until the views have been looked at.
      sim->HoldInput(true);
      frame->CloseAllViews();
      ASSERT_TRUE(PumpPosted());
      for (const CDynamicToolbarItem& item : frame->GetViewItems()) {
        frame->ShowView(item.id);
        ended.insert(item.title.toStdString());
      }
      break;
    }
    default: FAIL() << "no such ending";
  }
  ASSERT_TRUE(PumpPosted());
  ExpectNoneCurrent(ended);
  // The panel's scale of the corrections' age was the receiver's: its own once the receiver is
  // gone (a closed view is no ending of the panel's).
  if (GetParam().condition != Condition::CloseAllAndReopen) {
    EXPECT_EQ(frame->GetDockBarTools().GetInfoPanel().GetCorrectionTimeout(), CInfoPanel::DEFAULT_CORRECTION_TIMEOUT);
  }
  m_nSecond = 20;
  sim->HoldInput(false);
  if (!Port().IsConnected()) {
    ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  }
  // Back: the next packets bring every value, and the views ask again for the answers.
  Send(*sim, 20, 2);
  ExpectAllLive(true);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, LiveValuesTest,
    testing::Values(ConditionCase{"Silence", FRAME_MODE_ADVANCED, Condition::Silence},
                    ConditionCase{"LostLink", FRAME_MODE_ADVANCED, Condition::LostLink},
                    ConditionCase{"Disconnect", FRAME_MODE_ADVANCED, Condition::Disconnect},
                    ConditionCase{"PlaybackEnd", FRAME_MODE_ADVANCED, Condition::PlaybackEnd},
                    ConditionCase{"CloseAllAndReopen", FRAME_MODE_ADVANCED, Condition::CloseAllAndReopen},
                    ConditionCase{"LostFix", FRAME_MODE_ADVANCED, Condition::LostFix},
                    ConditionCase{"HeardOnce", FRAME_MODE_ADVANCED, Condition::HeardOnce},
                    ConditionCase{"StopsRightAfterSilence", FRAME_MODE_ADVANCED, Condition::StopsRightAfterSilence},
                    ConditionCase{"PausedPlayback", FRAME_MODE_ADVANCED, Condition::PausedPlayback},
                    ConditionCase{"WizardSilence", FRAME_MODE_RTK_WIZARD, Condition::Silence},
                    ConditionCase{"WizardLostLink", FRAME_MODE_RTK_WIZARD, Condition::LostLink},
                    ConditionCase{"WizardDisconnect", FRAME_MODE_RTK_WIZARD, Condition::Disconnect},
                    ConditionCase{"WizardPlaybackEnd", FRAME_MODE_RTK_WIZARD, Condition::PlaybackEnd},
                    ConditionCase{"WizardCloseAllAndReopen", FRAME_MODE_RTK_WIZARD, Condition::CloseAllAndReopen}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

// The converse: what a user does that is no ending blanks nothing. Through one connected frame, the
// receiver streaming at its rates (the satellite list every ten seconds, or only when asked), each
// action of the table runs in turn; what the views, the panel and the status bar showed of the
// receiver is still shown at once, and after every second of the receiver that follows (however
// many seconds a row runs, the values come back from no message the test has not sent), but for
// Close All and a Refresh, whose views show theirs again with the receiver's next second.
enum class ListPace { Streamed, AskedOnly };

struct KeptCase {
  const char* name;
  ListPace list;
};
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

// The menus' and the tool strip's commands that are not opened and closed as a row: what ends
// the link or the program, and what only toggles the frame's own panes (Close All is a row).
const std::set<UINT> kNotOpened = {ID_APP_EXIT, ID_WINDOWS_CLOSE_ALL, ID_VIEW_STATUS_BAR};

class KeptValuesTest : public LiveValuesFixture, public ::testing::WithParamInterface<KeptCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShowEveryView(FRAME_MODE_ADVANCED));
    if (GetParam().list == ListPace::AskedOnly) m_nParts = NO_LIST;
  }

  // An action of the user, and how many of the receiver's seconds follow it: enough for each of
  // its messages to have come again (the list's ten for an action that asks again or changes what
  // the receiver sends).
  struct Row {
    std::string name;
    std::function<void()> act;
    int seconds = 3;
    // What it shows comes again with the receiver's next second: a reopened view has heard nothing
    // meanwhile, and a Refresh clears what it asks for again (the NMEA sentences, the versions).
    bool asksAgain = false;
  };

  // Every window a command opens, closed again as a user closes it: a modal one cancelled from
  // inside its loop, a tool dialog by its Close button, another hidden.
  void OpenAndClose(const std::function<void()>& command) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    RunAnsweringModals(
        [&] {
          command();
          ASSERT_TRUE(PumpPosted());
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
            auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(w));
            if (dialog && dialog->GetDlgItem(IDC_BTN_CLOSE)) Click(*dialog, IDC_BTN_CLOSE);
            else w->hide();
          }
        },
        [](QWidget*) {});
    ASSERT_TRUE(PumpPosted());
  }

  std::vector<Row> Rows() {
    std::vector<Row> rows;
    // The menus' commands, then the tool strip's (the navigator's items are the menus' commands).
    std::vector<QAction*> commands;
    for (QAction* title : frame->MainWindow()->menuBar()->actions())
      for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>{})
        if (!item->isSeparator() && !item->menu()) commands.push_back(item);
    for (QAction* button : frame->GetDockBarTools().GetToolBar()->Bar()->actions())
      if (!button->isSeparator()) commands.push_back(button);
    for (QAction* action : commands) {
      if (kNotOpened.count(action->data().toUInt())) continue;
      rows.push_back({"\"" + QString(action->text()).remove('&').toStdString() + "\" opened and closed",
                      [this, action] { OpenAndClose([action] { action->trigger(); }); }});
    }
    rows.push_back({"Simulation opened and closed", [this] {
                      frame->ShowToolDialog(IDS_TOOL_SIMULATION);
                      Click(Playback(), IDC_BTN_CLOSE);
                    }});
    rows.push_back({"Simulation's Play refused, closed", [this] {
                      frame->ShowToolDialog(IDS_TOOL_SIMULATION);
                      Playback().OnBtnPlay();
                      EXPECT_EQ(boxes.Last().text, "Please close the port before running a simulation!");
                      Click(Playback(), IDC_BTN_CLOSE);
                    }, 10});
    for (const auto& view : frame->GetViews()) {
      const RefreshPane& refresh = ViewRows().at(view->GetViewId()).refresh;
      if (!refresh) continue;
      rows.push_back({view->GetTitle().toStdString() + "'s Refresh", [refresh, view = view.get()] {
                        CDockingPane* pane = refresh(*view);
                        ASSERT_TRUE(pane && pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
                      }, 10, true});
    }
    rows.push_back({"an NMEA rate changed", [this] {
                      auto& nmea = dynamic_cast<CNewMessageViewNmea&>(*frame->FindView(IDS_VIEW_NMEA));
                      for (int row = 0; row < nmea.GetRowCount(); ++row)
                        if (nmea.GetSentenceId(row) == "$GPZDA") nmea.SendRateCommand(row, RATE_5HZ);
                    }});
    rows.push_back({"Corvanta corrections turned off in Navigation Modes", [this] {
                      frame->ShowToolDialog(IDS_TOOL_NAV_MODES);
                      CConfigureBaseDlg& modes = *frame->FindToolDialog(IDS_TOOL_NAV_MODES);
                      for (const UINT id : {CConfigureNavModeDlg::IDC_RTCM1_OFF, CConfigureNavModeDlg::IDC_WAASEGNOS_ON,
                                            CConfigureNavModeDlg::IDC_CVQRX_OFF})
                        Click(modes, id);
                      Click(modes, CConfigureNavModeDlg::IDC_BTN_APPLY);
                      // The receiver's thread falls back on SBAS once it hears the command; the
                      // seconds that follow and the age limit read after them count on it.
                      ASSERT_TRUE(RunEventsUntil([this] { return (m_nParts & SBAS_FIX) != 0; }));
                      Click(modes, IDC_BTN_CLOSE);
                    }, 10});
    rows.push_back({"Close All and reopen", [this] {
                      frame->CloseAllViews();
                      ASSERT_TRUE(PumpPosted());
                      for (const CDynamicToolbarItem& item : frame->GetViewItems()) frame->ShowView(item.id);
                    }, 10, true});
    return rows;
  }

  // Every kind each shows of the receiver is shown now, without waiting for anything.
  void ExpectShownNow() {
    const std::map<std::string, Values> shown = Shown();
    const std::string missing = Missing(LiveKinds(true), shown);
    EXPECT_TRUE(missing.empty()) << "gone:" << missing << "\n" << Describe(shown);
  }

  // The age limit the PVT view and the panel show is the one of the corrections in use.
  void ExpectAgeLimitOfTheFix() {
    const bool sbas = (m_nParts & SBAS_FIX) != 0;
    auto& pvt = dynamic_cast<CNewMessageViewPvt1b&>(*frame->FindView(IDS_VIEW_PVT));
    EXPECT_EQ(pvt.GetPaneNavigationStatus().m_strCorrectionKind.toStdString(), sbas ? "SBAS " : "QRX ");
    EXPECT_EQ(pvt.GetPaneNavigationStatus().m_strAgeLimit.toStdString(), sbas ? "300" : "600");
    EXPECT_EQ(frame->GetDockBarTools().GetInfoPanel().GetCorrectionTimeout(), sbas ? 300 : 600);
  }
};

TEST_P(KeptValuesTest, NothingAUserDoesBlanksWhatTheReceiverShows) {
  auto sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, m_nNext, true));
  m_nNext += 3;
  // The receiver heard long enough for the list's period to be known (when it streams it).
  const auto seconds = [&](int count) {
    for (int i = 0; i < count && !HasFailure(); ++i) ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  };
  ASSERT_NO_FATAL_FAILURE(seconds(18));
  ExpectAgeLimitOfTheFix();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(row.act());
    ASSERT_TRUE(PumpPosted());
    if (!row.asksAgain) ExpectShownNow();
    ASSERT_NO_FATAL_FAILURE(seconds(row.seconds));
    ExpectAgeLimitOfTheFix();
    if (HasFailure()) return;
  }
  EXPECT_TRUE(Port().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Receivers, KeptValuesTest,
                         testing::Values(KeptCase{"ListStreamed", ListPace::Streamed}, KeptCase{"ListAskedOnly", ListPace::AskedOnly}),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// An operator's whole session through the real window, the main window grabbed at each step for
// the eye (session_*.png): connected, every view in front in turn, every tool dialog opened and
// closed, every Refresh, Disconnect and Connect, the link pulled and back. Between the endings
// everything stays shown; after them everything comes back.
class OperatorSessionTest : public LiveValuesFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowEveryView(FRAME_MODE_ADVANCED)); }

  void Shot(const std::string& step) {
    ASSERT_TRUE(PumpPosted());
    ++m_nShot;
    std::string name = "session_" + std::to_string(m_nShot / 10) + std::to_string(m_nShot % 10) + "_" + step + ".png";
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; }, '_');
    SaveScreenshot(frame->GetWidget()->grab(), name.c_str());
  }

  int m_nShot = 0;
};

TEST_F(OperatorSessionTest, AWholeSessionShowsTheReceiverThroughout) {
  auto sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, m_nNext, true));
  m_nNext += 3;
  Shot("connected");
  CMessageTab& tab = frame->GetMainView().GetMessageTab();
  for (const auto& view : frame->GetViews()) {
    tab.SetCurSel(tab.FindItem(view.get()));
    ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
    Shot("view_" + view->GetTitle().toStdString());
  }
  tab.SetCurSel(tab.FindItem(frame->FindView(IDS_VIEW_DASHBOARD)));
  for (const CatalogueRow& row : frame->GetCatalogue()) {
    if (row.IsView() || !row.InMode(frame->GetMode())) continue;
    frame->ShowToolDialog(row.id);
    CConfigureBaseDlg* dialog = frame->FindToolDialog(row.id);
    ASSERT_NE(dialog, nullptr) << row.id;
    SCOPED_TRACE(dialog->GetWindowText().toStdString());
    Shot("open_" + dialog->GetWindowText().toStdString());
    Click(*dialog, IDC_BTN_CLOSE);
    ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
    if (HasFailure()) return;
  }
  Shot("dialogs_closed");
  ASSERT_NO_FATAL_FAILURE(PressRefreshes());
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("refreshed");
  Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpPosted());
  ExpectNoneCurrent();
  Shot("disconnected");
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("connected_again");
  sim->Unplug();
  ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected(); })) << ControlPane().toStdString();
  ExpectNoneCurrent();
  Shot("link_pulled");
  sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("link_back");
}
