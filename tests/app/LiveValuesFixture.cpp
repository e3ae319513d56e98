#include "tests/app/LiveValuesFixture.h"

#include <QImage>
#include <QRegularExpression>

#include <utility>

#include "dialogs/ReplyText.h"
#include "tests/common/FrameBuilder.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimSkyMessages.h"
#include "views/CorvantaSatellites.h"
#include "views/MessageViewDashBoard.h"
#include "views/MessageViewRawData.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewMeas1b.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/NewMessageViewRTK.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/NewMessageViewSkyPlot.h"
#include "views/NewMessageViewWizard.h"

namespace live_values {

// The fix of the receiver: with Corvanta corrections, or with SBAS ones once those are off.
std::uint8_t FixModeOf(unsigned parts) {
  return (parts & SBAS_FIX) ? CSimSkyMessages::MODE_DGPS_WAAS : CSimSkyMessages::MODE_CORVANTA_DUAL;
}

std::string ReceiverMessage(const std::string& name, std::uint32_t second, unsigned parts) {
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

std::string ReceiverSecond(std::uint32_t second, unsigned parts) {
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  std::string bytes;
  if (parts & NO_FIX) bytes += messages.PvtWithoutFix(kWeek, TowMsOf(second), CSimSkyMessages::MODE_CORVANTA_DUAL);
  else if (!(parts & NO_SOLUTION)) bytes += ReceiverMessage("PVT1B", second, parts);
  std::vector<std::string> names = {"CHNLSTATUS1B", "MEAS1B"};
  if (second % 10 == 0 && !(parts & NO_LIST)) names.push_back("CVSATLIST1B");
  names.push_back("CVSTATUS1B");
  if (!(parts & NO_RADIO) && (second % 10 == 0 || !(parts & SLOW_RADIO))) names.push_back("RTKRADIOSTATUS1B");
  for (const char* name : {"NMEAGGA", "NMEARMC"}) names.push_back(name);
  for (const std::string& name : names) bytes += ReceiverMessage(name, second);
  if (parts & WITH_ANSWERS) {
    for (const auto& [query, answer] : Answers()) bytes += answer;
  }
  return bytes;
}

bool ShowsSecondsSentences(CMainFrame& frame, std::uint32_t second) {
  const auto sentence = [second](const char* name) { return QString::fromStdString(ReplyWithoutLineEnd(ReceiverMessage(name, second))); };
  const QString gga = sentence("NMEAGGA"), rmc = sentence("NMEARMC");
  auto& nmea = dynamic_cast<CNewMessageViewNmea&>(*frame.FindView(IDS_VIEW_NMEA));
  bool ggaShown = false, rmcShown = false;
  for (int row = 0; row < nmea.GetRowCount(); ++row) {
    ggaShown = ggaShown || nmea.GetSentence(row) == gga;
    rmcShown = rmcShown || nmea.GetSentence(row) == rmc;
  }
  auto* raw = dynamic_cast<MessageViewRawData*>(frame.FindView(IDS_VIEW_RAW_DATA));
  return ggaShown && rmcShown && (!raw || raw->GetPage().GetDisplay().GetWindowText().contains(rmc));
}

void Add(Values& values, const char* kind, const QString& text) {
  if (!text.trimmed().isEmpty()) values.push_back(std::string(kind) + ": " + text.toStdString());
}

std::string KindOf(const std::string& value) { return value.substr(0, value.find(": ")); }

Kinds KindsOf(const Values& values) {
  Kinds kinds;
  for (const std::string& value : values) kinds.insert(KindOf(value));
  return kinds;
}

Reader TemplateTexts(const char* kind, std::vector<UINT> ids) {
  return [kind, ids = std::move(ids)](CMessageViewBase& view) {
    Values values;
    for (const UINT id : ids) Add(values, kind, view.GetDlgItemText(id));
    return values;
  };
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

template <typename View>
RefreshPane PaneOf(UINT id) {
  return [id](CMessageViewBase& view) { return dynamic_cast<View&>(view).GetPaneManager().FindPane(id); };
}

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

}  // namespace live_values
