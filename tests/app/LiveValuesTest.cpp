// Nothing the receiver told the console passes for current once it is no longer heard: every view
// of the catalogue and the information panel, in the whole main frame against the simulated
// receiver through the real port dialog (or the playback dialog), show live values, then none
// after 3 s of silence, a lost link, a Disconnect or a playback's end, and the next packets bring
// them back. The values are read where the user sees them: cells, texts, gauge needles, plotted
// satellites, the corrections-age marker. A view of the catalogue without a row here fails.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/InfoPanel.h"
#include "app/Resource.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/FrameBuilder.h"
#include "tests/common/PumpUntil.h"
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

namespace {

constexpr std::uint16_t kWeek = 2300;

// One second of the receiver at that second of its run: every message the views show, and the
// replies they show (as a receiver sends them when asked).
std::string ReceiverSecond(std::uint32_t second) {
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  const std::uint32_t towMs = 300000 + second * 1000;
  std::string bytes = messages.Pvt(kWeek, towMs, CSimSkyMessages::MODE_CORVANTA_DUAL);
  for (const char* name : {"CHNLSTATUS1B", "MEAS1B"}) bytes += messages.Binary(name, kWeek, towMs);
  CSimCorvanta corvanta;
  corvanta.SetGpsTime(kWeek, towMs);
  for (const char* name : {"CVSTATUS1B", "CVSATLIST1B"}) bytes += corvanta.Answer(std::string("[OUTPUT]") + name + ",ONCE").value_or("");
  for (const char* name : {"NMEAGGA", "NMEARMC"}) bytes += messages.Nmea(name, kWeek, towMs);
  FrameBuilder radio("[RTKRADIOSTATUS1B]");
  radio.U8(1).U8(4).U16(4321).U8(7).U16(98).U32(0).U8(0).U8(9).U16(0).U8(1).U8(2).U16(3).Float(10).Float(20).U8(1);
  bytes += radio.BuildString();
  bytes +=
      "[OUTPUT]NMEAGGA,ONTIME,1\r\n[VERSION]NAV,1.2.3\r\n[PROCESSRATE]1,1\r\n[ANTENNAHEIGHT]ON,1234,-5,60\r\n"
      "[CORVANTAMODE]GNSS\r\n[PRDGPSTIMEOUT]CVQRX,60\r\n";
  return bytes;
}

using Values = std::vector<std::string>;

void Add(Values& values, const char* what, const QString& text) {
  if (!text.trimmed().isEmpty()) values.push_back(std::string(what) + " " + text.toStdString());
}

// The satellites a sky plot's scene draws.
void AddPlotted(Values& values, const QString& scene) {
  const QRegularExpression plotted("ToolTip='PRN (\\d+)");
  for (auto it = plotted.globalMatch(scene); it.hasNext();) values.push_back("satellite " + it.next().captured(1).toStdString());
}

// Every cell of the list that holds a text.
void AddCells(Values& values, CListCtrlEx& list) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    for (int column = 0; column < list.GetColumnCount(); ++column) Add(values, "cell", list.GetItemText(row, column));
}

// What a view shows of the receiver's present state: each value on screen.
using Reader = std::function<Values(CMessageViewBase&)>;

Values DashboardShows(CMessageViewBase& view) {
  auto& dashboard = dynamic_cast<CMessageViewDashBoard&>(view);
  Values values;
  const CPanePVT1B& pvt = dashboard.GetPanePvt();
  for (const QString* text : {&pvt.m_strLatitude, &pvt.m_strLongitude, &pvt.m_strHeight, &pvt.m_strAltitude}) Add(values, "position", *text);
  for (CDashBoardGaugeWnd* gauge : {&dashboard.GetPaneVelocity().GetSpeedGauge(), &dashboard.GetPaneVelocity().GetHeadingGauge()}) {
    Add(values, "gauge text", gauge->GetText());
    if (gauge->GetValue() != 0.0) values.push_back("gauge needle " + std::to_string(gauge->GetValue()));
  }
  if (dashboard.GetPaneCorvanta().GetChannel() != 0) values.push_back("coverage map " + std::to_string(dashboard.GetPaneCorvanta().GetChannel()));
  AddPlotted(values, dashboard.GetSkyPlot().GetSceneMarkup());
  return values;
}

Values PvtShows(CMessageViewBase& view) {
  auto& pvt = dynamic_cast<CNewMessageViewPvt1b&>(view);
  Values values;
  const CPVTPanePVT& p = pvt.GetPanePvt();
  for (const QString* text : {&p.m_strLatitude, &p.m_strLongitude, &p.m_strHeight, &p.m_strAltitude, &p.m_strDatum, &p.m_strGeoid,
                              &p.m_strNavRate, &p.m_strMeasRate})
    Add(values, "position", *text);
  const CPVTPaneVelocity& v = pvt.GetPaneVelocity();
  for (const QString* text : {&v.m_strEast, &v.m_strNorth, &v.m_strUp, &v.m_strGroundSpeed, &v.m_strGroundTrack}) Add(values, "velocity", *text);
  const CPVTPaneErrorEstimate& e = pvt.GetPaneErrorEstimate();
  for (const QString* text : {&e.m_strPositionFom, &e.m_strTimeFom, &e.m_strSigmaEast, &e.m_strSigmaNorth, &e.m_strSigmaUp,
                              &e.m_strPdop, &e.m_strHdop, &e.m_strVdop})
    Add(values, "error", *text);
  const CPVTPaneNavigationStatus& n = pvt.GetPaneNavigationStatus();
  for (const QString* text : {&n.m_strNavMode, &n.m_strConstellation, &n.m_strCorrectionKind, &n.m_strCorrectionAge, &n.m_strAgeLimit})
    Add(values, "status", *text);
  if (n.m_bGpsMode || n.m_bGnssMode) values.push_back("engine mode");
  const CPVTPaneAntenna& a = pvt.GetPaneAntenna();
  for (const QString* text : {&a.m_strPhaseCenter, &a.m_strSlantRange, &a.m_strRadius}) Add(values, "antenna", *text);
  const CPVTPaneSolidEarth& t = pvt.GetPaneSolidEarth();
  for (const QString* text : {&t.m_strNorth, &t.m_strEast, &t.m_strUp}) Add(values, "tide", *text);
  if (pvt.GetSolutionPlot().IsNewestMarked()) values.push_back("plot marks the newest position");
  return values;
}

Values CorvantaShows(CMessageViewBase& view) {
  auto& corvanta = dynamic_cast<CNewMessageViewCorvanta&>(view);
  Values values;
  CCorvantaPaneCorvanta& status = corvanta.GetPaneCorvanta();
  if (status.m_wndSignal.HasSignalValue()) values.push_back("signal " + std::to_string(status.m_wndSignal.GetSignalStrength()));
  if (status.m_sSatelliteId >= 0) values.push_back("Sat. ID " + std::to_string(status.m_sSatelliteId));
  if (status.m_wndImage.GetSatelliteId() != 0) values.push_back("map " + std::to_string(status.m_wndImage.GetSatelliteId()));
  CXTPReportControl& report = corvanta.GetPaneLocation().GetReport();
  for (int row = 0; row < report.GetRecordCount(); ++row) {
    const auto* record = dynamic_cast<const CCorvantaSatRecord*>(report.GetRecord(row));
    if (record && record->GetKind() == CCorvantaSatRecord::Kind::Listed) values.push_back("listed " + std::to_string(record->GetSatId()));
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
  for (int row = 0; row < nmea.GetRowCount(); ++row) {
    Add(values, "sentence", nmea.GetSentence(row));
    if (nmea.GetRate(row) != RATE_UNKNOWN && nmea.GetRate(row) != RATE_OFF) values.push_back("rate of row " + std::to_string(row));
  }
  return values;
}

// The monitor is a history: what it shows last is the receiver's present traffic unless a line
// after it says the receiver is no longer heard.
Values RawDataShows(CMessageViewBase& view) {
  const QStringList lines = dynamic_cast<MessageViewRawData&>(view).GetPage().GetDisplay().GetWindowText().split(
      QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  if (lines.isEmpty() || lines.last().startsWith("--- ")) return {};
  return {"last line " + lines.last().toStdString()};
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
    if (!text->startsWith("XXX")) values.push_back("position " + text->toStdString());
  return values;
}

// Every view of the catalogue, by its id.
const std::map<int, Reader>& ViewReaders() {
  static const std::map<int, Reader> readers = {
      {IDS_VIEW_DASHBOARD, DashboardShows},          {IDS_VIEW_PVT, PvtShows},
      {IDS_VIEW_CORVANTA, CorvantaShows},            {IDS_VIEW_CHANNEL_STATUS, ChannelStatusShows},
      {IDS_VIEW_MEAS1B, MeasurementsShow},           {IDS_VIEW_RECEIVER_OPTIONS, ReceiverOptionsShow},
      {IDS_VIEW_SKYPLOT, SkyPlotShows},              {IDS_VIEW_NMEA, NmeaShows},
      {IDS_VIEW_RAW_DATA, RawDataShows},             {IDS_VIEW_RTK, RtkShows},
      {IDS_VIEW_WIZARD, WizardShows},
  };
  return readers;
}

// The information panel: its summary (but the status, which names the reason), the kind of
// corrections, and the corrections-age marker as it is drawn.
Values PanelShows(CInfoPanel& panel) {
  Values values;
  const auto& summary = panel.GetNavSummary();
  for (std::size_t i = 0; i < summary.size(); ++i) {
    if (i != 10) Add(values, ("summary " + std::to_string(i)).c_str(), summary[i]);
  }
  if (panel.GetRoverCorrections() != "none") Add(values, "corrections", panel.GetRoverCorrections());
  const QImage drawn = panel.Render();
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      if (drawn.pixel(x, y) == qRgb(0, 0, 255)) {
        values.push_back("corrections-age marker");
        return values;
      }
    }
  }
  return values;
}

enum class Ending { Silence, LostLink, Disconnect, PlaybackEnd };

struct EndingCase {
  const char* name;
  int mode;
  Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class LiveValuesTest : public ReceiverLinkFixture, public ::testing::WithParamInterface<EndingCase> {
 protected:
  void SetUp() override {
    BuildShownFrame(GetParam().mode);
    // Every view of the catalogue is active (the frame makes those of its mode).
    for (const CatalogueRow& row : frame->GetCatalogue()) {
      if (!row.IsView() || !row.InMode(frame->GetMode())) continue;
      ASSERT_TRUE(ViewReaders().count(row.id)) << "the view " << row.id << " has no row in this table";
      frame->ShowView(row.id);
    }
  }

  // What every view and the panel show, by name; empty lists for those that show nothing.
  std::map<std::string, Values> Shown() {
    std::map<std::string, Values> shown;
    for (const auto& view : frame->GetViews()) shown[view->GetTitle().toStdString()] = ViewReaders().at(view->GetViewId())(*view);
    shown["information panel"] = PanelShows(frame->GetDockBarTools().GetInfoPanel());
    return shown;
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

  // Waits until every view and the panel show live values.
  void ExpectAllLive() {
    const auto allLive = [&] {
      for (const auto& [name, values] : Shown())
        if (values.empty()) return false;
      return true;
    };
    EXPECT_TRUE(RunEventsUntil(allLive)) << "not every view shows the receiver:\n" << Describe(Shown());
  }

  void ExpectNoneCurrent() {
    std::map<std::string, Values> shown = Shown();
    std::erase_if(shown, [](const auto& entry) { return entry.second.empty(); });
    EXPECT_TRUE(shown.empty()) << "still shown as current:\n" << Describe(shown);
  }

  // Plays a log of the receiver's seconds, to its end.
  void Play(std::uint32_t first) {
    auto* playback = dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION));
    ASSERT_NE(playback, nullptr);
    std::string log;
    for (std::uint32_t second = first; second < first + 3; ++second) log += ReceiverSecond(second);
    playback->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(m_dir.WriteFile("run.DAT", log).string()));
    playback->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "1");
    playback->OnBtnPlay();
  }

  TempDir m_dir;
};

}  // namespace

TEST_P(LiveValuesTest, NoValueOutlivesTheReceiverAndTheNextPacketsBringThemBack) {
  const Ending ending = GetParam().ending;
  if (ending == Ending::PlaybackEnd) {
    Play(1);
    ExpectAllLive();
    ASSERT_TRUE(RunEventsUntil([&] { return frame->GetSimulationState() == SIM_STOPPED; }));
    ASSERT_TRUE(PumpPosted());
    ExpectNoneCurrent();
    Play(10);
    ExpectAllLive();
    return;
  }
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  Connect(*sim);
  sim->Send(ReceiverSecond(1));
  sim->Send(ReceiverSecond(2));
  ExpectAllLive();
  switch (ending) {
    case Ending::Silence:
      ASSERT_TRUE(TickUntil([&] { return ControlPane().contains("No data from the receiver"); })) << ControlPane().toStdString();
      break;
    case Ending::LostLink:
      sim->Unplug();
      ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected(); })) << ControlPane().toStdString();
      sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
      break;
    case Ending::Disconnect: Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT); break;
    case Ending::PlaybackEnd: break;
  }
  ASSERT_TRUE(PumpPosted());
  ExpectNoneCurrent();
  if (!Port().IsConnected()) Connect(*sim);
  sim->Send(ReceiverSecond(10));
  sim->Send(ReceiverSecond(11));
  ExpectAllLive();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LiveValuesTest,
    testing::Values(EndingCase{"Silence", FRAME_MODE_ADVANCED, Ending::Silence},
                    EndingCase{"LostLink", FRAME_MODE_ADVANCED, Ending::LostLink},
                    EndingCase{"Disconnect", FRAME_MODE_ADVANCED, Ending::Disconnect},
                    EndingCase{"PlaybackEnd", FRAME_MODE_ADVANCED, Ending::PlaybackEnd},
                    EndingCase{"WizardSilence", FRAME_MODE_RTK_WIZARD, Ending::Silence},
                    EndingCase{"WizardLostLink", FRAME_MODE_RTK_WIZARD, Ending::LostLink},
                    EndingCase{"WizardDisconnect", FRAME_MODE_RTK_WIZARD, Ending::Disconnect},
                    EndingCase{"WizardPlaybackEnd", FRAME_MODE_RTK_WIZARD, Ending::PlaybackEnd}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });
