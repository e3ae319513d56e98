// The NMEA view: its rows in both frame modes, which sentences reach which row (mixed talkers,
// proprietary sentences, near-miss names), pausing, the receiver's rate listing, the rate chosen
// in place, the menu commands, and the exact command bytes the simulated receiver gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>

#include <fstream>

#include "dialogs/ConfigureUserProfileDlg.h"
#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimOutputRates.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/Controls.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ChannelFrames.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewNmea.h"

using testing::ElementsAre;

namespace {

std::unique_ptr<CTVXVeviROPacket> Nmea(const std::string& sentence) {
  return std::make_unique<CTVXVeviROPacket>(sentence.data(), sentence.size(), PACKET_KIND_NMEA, 0);
}

class NmeaViewTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 600), false)); }

  void Sentence(const std::string& text) { m_view->ProcRxMessage(Nmea(text).get()); }
  void Reply(const std::string& text) { m_view->ProcRxMessage(MakePacket(text).get()); }
  int Row(const char* id) {
    for (int row = 0; row < m_view->GetRowCount(); ++row)
      if (m_view->GetSentenceId(row) == id) return row;
    ADD_FAILURE() << "no row " << id;
    return 0;
  }
  // The rows whose contents are not empty, as "id=contents".
  std::vector<std::string> Filled() {
    std::vector<std::string> filled;
    for (int row = 0; row < m_view->GetRowCount(); ++row)
      if (!m_view->GetSentence(row).isEmpty())
        filled.push_back((m_view->GetSentenceId(row) + "=" + m_view->GetSentence(row)).toStdString());
    return filled;
  }
  QString RateText(int row) {
    return m_view->GetReport().GetItem(row, CNewMessageViewNmea::COLUMN_RATE)->GetCaption(
        m_view->GetReport().GetColumn(CNewMessageViewNmea::COLUMN_RATE));
  }
  void Pause(int row) { m_view->GetReport().GetItem(row, CNewMessageViewNmea::COLUMN_PAUSED)->SetChecked(TRUE); }

  // A simulated receiver on the receiver port; Sent() then reads what it received.
  void Connect() {
    RegisterVeviROPortDevices();
    m_receiver = CSimReceiver::Create(CSimReceiver::Link::Pty);
    ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(m_receiver->DevicePath() + ",115200,N,KIVO,0,0", true,
                                                                RECEIVER_PORT_INDEX));
  }
  void TearDown() override {
    if (m_receiver) {
      CTVXVeviROConfigurator::GetInstance()->ClosePort(RECEIVER_PORT_INDEX);
      EXPECT_TRUE(PumpPosted());  // what the closing posted
    }
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewNmea> m_view = std::make_unique<CNewMessageViewNmea>(&m_host);
  std::unique_ptr<CSimReceiver> m_receiver;
};

}  // namespace

TEST_F(NmeaViewTest, RowsColumnsAndInitialRatesInAdvancedMode) {
  ASSERT_EQ(m_view->GetRowCount(), 21);
  QStringList ids;
  for (int row = 0; row < 21; ++row) ids << m_view->GetSentenceId(row);
  EXPECT_EQ(ids, QStringList({"$GPALM", "$GPDTM", "$GPGBS", "$GPGGA", "$GPGLL", "$GPGRS", "$GPGSA", "$GPGST", "$GPGSV",
                              "$GPHDT", "$GPMLA", "$GPRMC", "$GPROT", "$GPRRE", "$GPVTG", "$GPZDA", "$PTVXDTM",
                              "$PTVXGGA", "$PTVXGST", "$PTVXMDE", "$PTVXSET"}));
  EXPECT_EQ(m_view->GetCommandNames()[10], "NMEAMLA");
  CXTPReportControl& report = m_view->GetReport();
  ASSERT_EQ(report.GetColumnCount(), 4);
  const char* titles[] = {"Sentence ID", "Rate", "Paused", "Sentence Contents"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(report.GetColumn(c)->GetCaption(), titles[c]);
  QStringList choices;
  for (const auto& c : report.GetColumn(1)->GetEditOptions()->GetConstraints())
    choices << c.m_strConstraint + "=" + QString::number(c.m_dwData);
  EXPECT_EQ(choices, QStringList({"Off=2", "Once=1", "1 Hz=3", "5 Hz=4", "10 Hz=5"}));
  EXPECT_TRUE(report.GetColumn(1)->GetEditOptions()->m_bConstraintEdit);
  for (int row = 0; row < 21; ++row) {
    EXPECT_EQ(RateText(row), "Off");
    EXPECT_TRUE(report.GetItem(row, 2)->GetHasCheckbox());
    EXPECT_FALSE(m_view->IsPaused(row));
  }
}

TEST(NmeaViewWizard, TheWizardModeAddsThreeRows) {
  CFakeShell shell;
  shell.m_nMode = 3;  // the RTK wizard mode
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 900, 600), false));
  CNewMessageViewNmea view(&host);
  ASSERT_EQ(view.GetRowCount(), 24);
  EXPECT_EQ(view.GetSentenceId(10), "$PTVXIMU");
  EXPECT_EQ(view.GetCommandNames()[10], "NMEAPTVXIMU");
  EXPECT_EQ(view.GetCommandNames()[11], "NMEAPTVXINS");
  EXPECT_EQ(view.GetSentenceId(22), "$PTVXRBS");
}

TEST_F(NmeaViewTest, SentencesReachTheirRowWhateverTheTalker) {
  struct Case {
    const char* sentence;
    const char* row;  // null: no row
  };
  const Case cases[] = {
      {"$GPGGA,1,2*00\r\n", "$GPGGA"},   {"$GNGGA,3*11\r\n", "$GPGGA"},     {"$GLGGA,4\r\n", "$GPGGA"},
      {"$GPGSA,5\r\n", "$GPGSA"},        {"$GAGSV,6\r\n", "$GPGSV"},        {"$PTVXGGA,7\r\n", "$PTVXGGA"},
      {"$PTVXGGAX,8\r\n", nullptr},      {"$PTVXGG,9\r\n", nullptr},        {"$PTVXSET\r\n", nullptr},
      {"$GPGG\r\n", nullptr},            {"$GPXYZ,1\r\n", nullptr},         {"$PTVXDTM,10\r\n", "$PTVXDTM"},
      {"$GNZDA,11\r\n", "$GPZDA"},       {"$GPMLA,12\r\n", "$GPMLA"},
  };
  for (const Case& c : cases) {
    m_view->OnClearAllSentences();
    Sentence(c.sentence);
    std::string text = c.sentence;
    text.erase(text.size() - 2);
    if (c.row) EXPECT_THAT(Filled(), ElementsAre(std::string(c.row) + "=" + text)) << c.sentence;
    else EXPECT_THAT(Filled(), ElementsAre()) << c.sentence;
  }
  // The latest sentence of a type replaces the one before.
  m_view->OnClearAllSentences();
  Sentence("$GPGGA,a\r\n");
  Sentence("$GNGGA,b\r\n");
  EXPECT_THAT(Filled(), ElementsAre("$GPGGA=$GNGGA,b"));
}

TEST_F(NmeaViewTest, APausedRowKeepsItsSentenceAndPassesNoneOn) {
  Sentence("$GPGGA,old\r\n");
  Pause(Row("$GPGGA"));
  Sentence("$GPGGA,new\r\n");
  EXPECT_EQ(m_view->GetSentence(Row("$GPGGA")), "$GPGGA,old");
  // Clearing spares the paused row.
  Sentence("$GPRMC,x\r\n");
  m_view->SendMessage(WM_COMMAND, CNewMessageViewNmea::ID_NMEA_CLEAR_ALL, 0);
  EXPECT_THAT(Filled(), ElementsAre("$GPGGA=$GPGGA,old"));
  // While a rate is edited in place, sentences leave the report alone; a listing still lands.
  ASSERT_TRUE(m_view->GetReport().EditItem(Row("$GPRMC"), CNewMessageViewNmea::COLUMN_RATE));
  EXPECT_TRUE(m_view->IsEditingRate());
  Sentence("$GPRMC,y\r\n");
  Reply("[OUTPUT]NMEARMC,ONCE\r\n");
  EXPECT_EQ(m_view->GetSentence(Row("$GPRMC")), "");
  EXPECT_EQ(RateText(Row("$GPRMC")), "Once");
  m_view->GetReport().CancelEdit();
  EXPECT_FALSE(m_view->IsEditingRate());
  Sentence("$GPRMC,z\r\n");
  EXPECT_EQ(m_view->GetSentence(Row("$GPRMC")), "$GPRMC,z");
}

TEST_F(NmeaViewTest, TheRateListingSetsTheRowsItNames) {
  struct Case {
    const char* reply;
    const char* row;
    const char* rate;
  };
  const Case cases[] = {
      {"[OUTPUT]NMEAGGA,ONTIME,0.10,PORT1\r\n", "$GPGGA", "10 Hz"},
      {"[OUTPUT]NMEAGGA,ONTIME,0.50,PORT1\r\n", "$GPGGA", "??"},
      {"[OUTPUT]NMEAGSV,ONTIME,0.20,A\r\n", "$GPGSV", "5 Hz"},
      {"[OUTPUT]NMEAGSV,,ONTIME,,1,X\r\n", "$GPGSV", "1 Hz"},
      {"[OUTPUT]NMEAALM,ONCE,0,B\r\n", "$GPALM", "Once"},
      {"[OUTPUT]NMEAPTVXGGA,OFF,1\r\n", "$PTVXGGA", "Off"},
      // A line that ends right after its period or its mode: the line end is no part of the field.
      {"[OUTPUT]NMEAGLL,ONTIME,1\r\n", "$GPGLL", "1 Hz"},
      {"[OUTPUT]NMEAZDA,ONTIME,0.10\r\n", "$GPZDA", "10 Hz"},
      {"[OUTPUT]NMEAVTG,ONCE\r\n", "$GPVTG", "Once"},
      {"[OUTPUT] NMEAHDT , ONTIME , 0.20 \r\n", "$GPHDT", "5 Hz"},
      // Periods as the receiver writes them back, with or without the line's "*hh" check.
      {"[OUTPUT]NMEARMC,ONTIME,.2*3C\r\n", "$GPRMC", "5 Hz"},
      {"[OUTPUT]NMEARMC,ONTIME,0.1\r\n", "$GPRMC", "10 Hz"},
      {"[OUTPUT]NMEARMC,ONTIME,1.00*0A\r\n", "$GPRMC", "1 Hz"},
      {"[OUTPUT]NMEARMC,ONTIME,.100\r\n", "$GPRMC", "10 Hz"},
      {"[OUTPUT]NMEARMC,OFF*41\r\n", "$GPRMC", "Off"},
      {"[OUTPUT]NMEARMC,ONCE*5B\r\n", "$GPRMC", "Once"},
      {"[OUTPUT]NMEARMC,ONTIME,1.\r\n", "$GPRMC", "1 Hz"},
      // Periods no choice has, and what is no period.
      {"[OUTPUT]NMEARMC,ONTIME,2\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME,0.2001\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME,0.2X\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME,.\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME,-1\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME,0.2*3\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONTIME\r\n", "$GPRMC", "??"},
      {"[OUTPUT]NMEARMC,ONCHANGE\r\n", "$GPRMC", "??"},
  };
  for (const Case& c : cases) {
    Reply(c.reply);
    EXPECT_EQ(RateText(Row(c.row)), c.rate) << c.reply;
  }
  // Names no row has, and other replies, change nothing.
  Reply("[OUTPUT]PVT1B,ONTIME,1\r\n");
  Reply("[OUTPUT]\r\n");
  Reply("[OK]NMEAGGA,ONCE\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "??");
  EXPECT_EQ(RateText(Row("$GPGLL")), "1 Hz");
  EXPECT_EQ(RateText(Row("$GPGST")), "Off");
}

// A profile's listing names the settings of a profile, perhaps one stored and not in use: its
// "[OUTPUT]" lines are no rates of now, whoever asked for it. A listing after it is read again.
TEST_F(NmeaViewTest, AProfileListingSetsNoRate) {
  Reply("[OUTPUT]NMEAGGA,ONTIME,1\r\n");
  Reply("[OUTPUT]NMEAZDA,ONCE\r\n");
  Reply("[PROFILE_BEGIN]\r\n");
  Reply("[OUTPUT]NMEAGGA,ONTIME,.2*3C\r\n");
  Sentence("$GPGGA,123519.00*00\r\n");
  Reply("[OUTPUT]NMEAZDA,OFF*45\r\n");
  Reply("[OUTPUT]NMEARMC,ONTIME,.1*3F\r\n");
  Reply("[PROFILE_END]\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "1 Hz");
  EXPECT_EQ(RateText(Row("$GPZDA")), "Once");
  EXPECT_EQ(RateText(Row("$GPRMC")), "Off");
  EXPECT_EQ(m_view->GetSentence(Row("$GPGGA")), "$GPGGA,123519.00*00") << "sentences still come in the middle of it";
  Reply("[OUTPUT]NMEAGGA,ONTIME,0.20\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "5 Hz");
  // A listing cut short by a lost link ends with the link.
  Reply("[PROFILE_BEGIN]\r\n");
  m_view->ShowNoLiveData("gone");
  Reply("[OUTPUT]NMEAGGA,ONTIME,1\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "1 Hz");
  EXPECT_EQ(RateText(Row("$GPZDA")), "Off") << "the first listing after the link went is the whole";
}

TEST_F(NmeaViewTest, AChosenRateIsSentAtOnce) {
  Connect();
  const int gsv = Row("$GPGSV");
  ASSERT_TRUE(m_view->GetReport().EditItem(gsv, CNewMessageViewNmea::COLUMN_RATE));
  auto* list = qobject_cast<QComboBox*>(m_view->GetReport().GetInplaceEditor());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 5);
  EXPECT_EQ(list->currentText(), "Off");
  emit list->activated(list->findText("5 Hz"));
  EXPECT_FALSE(m_view->IsEditingRate());
  EXPECT_EQ(RateText(gsv), "5 Hz");
  EXPECT_EQ(m_view->GetReport().GetInplaceEditor(), nullptr);
  EXPECT_EQ(ReceivedSoFar(*m_receiver), "[OUTPUT]NMEAGSV,ONTIME,.2\r\n");
  // Every choice with its suffix.
  for (int rate : {RATE_OFF, RATE_ONCE, RATE_1HZ, RATE_10HZ, RATE_UNKNOWN}) m_view->SendRateCommand(Row("$PTVXSET"), rate);
  EXPECT_EQ(ReceivedSoFar(*m_receiver),
            "[OUTPUT]NMEAGSV,ONTIME,.2\r\n[OUTPUT]NMEAPTVXSET,OFF\r\n[OUTPUT]NMEAPTVXSET,ONCE\r\n"
            "[OUTPUT]NMEAPTVXSET,ONTIME,1\r\n[OUTPUT]NMEAPTVXSET,ONTIME,.1\r\n");
}

TEST_F(NmeaViewTest, MenuCommandsSendRatesForUnpausedRowsOnly) {
  Connect();
  const int gga = Row("$GPGGA"), rmc = Row("$GPRMC");
  Sentence("$GPGGA,kept\r\n");
  Pause(gga);
  Reply("[OUTPUT]NMEAGGA,ONTIME,0.10\r\n");
  Sentence("$GPVTG,gone\r\n");
  m_view->SendMessage(WM_COMMAND, CNewMessageViewNmea::ID_NMEA_ALL_1HZ, 0);
  std::string expected;
  for (const std::string& name : m_view->GetCommandNames()) {
    if (name == "NMEAGGA") continue;
    expected += "[OUTPUT]" + name + (name == "NMEAALM" || name == "NMEAMLA" ? ",ONCE\r\n" : ",ONTIME,1\r\n");
  }
  EXPECT_EQ(ReceivedSoFar(*m_receiver), expected);
  EXPECT_EQ(RateText(gga), "10 Hz");
  EXPECT_EQ(RateText(rmc), "1 Hz");
  EXPECT_EQ(RateText(Row("$GPMLA")), "Once");
  EXPECT_THAT(Filled(), ElementsAre("$GPGGA=$GPGGA,kept"));

  m_view->SendMessage(WM_COMMAND, CNewMessageViewNmea::ID_NMEA_STOP_ALL, 0);
  std::string stops;
  for (const std::string& name : m_view->GetCommandNames())
    if (name != "NMEAGGA") stops += "[OUTPUT]" + name + ",OFF\r\n";
  EXPECT_EQ(ReceivedSoFar(*m_receiver), expected + stops);
  EXPECT_EQ(RateText(rmc), "Off");

  // Pause all, then un-pause all: the marks come and go, nothing more is sent (pausing never
  // spoke to the receiver, so un-pausing does not either).
  m_view->SendMessage(WM_COMMAND, CNewMessageViewNmea::ID_NMEA_PAUSE_ALL, 0);
  for (int row = 0; row < m_view->GetRowCount(); ++row) EXPECT_TRUE(m_view->IsPaused(row)) << row;
  m_view->SendMessage(WM_COMMAND, CNewMessageViewNmea::ID_NMEA_UNPAUSE_ALL, 0);
  for (int row = 0; row < m_view->GetRowCount(); ++row) EXPECT_FALSE(m_view->IsPaused(row)) << row;
  EXPECT_EQ(RateText(rmc), "Off");
  EXPECT_EQ(RateText(gga), "10 Hz");
  EXPECT_THAT(Filled(), ElementsAre());
  // The listing request marks the end of what was sent.
  m_view->OnTabSelected();
  EXPECT_EQ(ReceivedSoFar(*m_receiver), expected + stops + "[OUTPUT]\r\n");
}

TEST_F(NmeaViewTest, RefreshClearsSetsAllRatesOffAndAsksForTheListing) {
  Connect();
  Reply("[OUTPUT]NMEAGGA,ONCE\r\n");
  Sentence("$GPGGA,x\r\n");
  CDockingPane* pane = m_view->GetPaneManager().FindPane(CNewMessageViewNmea::IDP_SENTENCES);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetTitle(), "Show the most recent NMEA Sentences");
  EXPECT_EQ(pane->GetOptions(), 0x1010u);
  ASSERT_TRUE(pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_EQ(ReceivedSoFar(*m_receiver), "[OUTPUT]\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "Off");
  EXPECT_THAT(Filled(), ElementsAre());
}

TEST_F(NmeaViewTest, RatesRoundTripWithTheReceiver) {
  Connect();
  CSimOutputRates rates;
  rates.Handle("[OUTPUT]NMEAGGA,ONTIME,1");
  rates.Handle("[OUTPUT]NMEAZDA,ONCE");
  m_receiver->SetCommandHandler([&](const std::string& line) { return rates.Handle(line); });
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return !SubscribedDevices("ALL", m_view->GetSafeHwnd()).empty(); }));

  // Selecting the tab asks for the listing; the receiver's answer sets the rows it names.
  m_view->OnTabSelected();
  ASSERT_TRUE(PumpUntil([&] { return RateText(Row("$GPZDA")) == "Once" && RateText(Row("$GPGGA")) == "1 Hz"; }));
  EXPECT_EQ(RateText(Row("$GPRMC")), "Off");

  // A rate chosen in place reaches the receiver; Refresh reads it back.
  ASSERT_TRUE(m_view->GetReport().EditItem(Row("$GPRMC"), CNewMessageViewNmea::COLUMN_RATE));
  auto* list = qobject_cast<QComboBox*>(m_view->GetReport().GetInplaceEditor());
  ASSERT_NE(list, nullptr);
  emit list->activated(list->findText("5 Hz"));
  ASSERT_TRUE(PumpUntil([&] { return rates.RateOf("NMEARMC") == "ONTIME,0.20"; }));
  CDockingPane* pane = m_view->GetPaneManager().FindPane(CNewMessageViewNmea::IDP_SENTENCES);
  ASSERT_TRUE(pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(PumpUntil([&] { return RateText(Row("$GPRMC")) == "5 Hz" && RateText(Row("$GPZDA")) == "Once"; }));

  // Sentences from the receiver fill their rows.
  m_receiver->Send("$GNRMC,1,A*25\r\n$PTVXGGA,2*00\r\n");
  ASSERT_TRUE(PumpUntil([&] { return !m_view->GetSentence(Row("$GPRMC")).isEmpty(); }));
  EXPECT_EQ(m_view->GetSentence(Row("$GPRMC")), "$GNRMC,1,A*25");
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
}

// A playback has no receiver to ask: each rate is the period the log shows between a sentence's
// arrivals on the receiver's clock, or nothing; never "Off" or "??" beside a sentence the log
// brings, whatever listings of another time the log holds.
TEST_F(NmeaViewTest, APlaybacksRatesAreWhatTheLogShows) {
  TempDir folder;
  std::string log;
  const auto time = [](int cs) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100);
    return std::string(text);
  };
  // Three seconds before midnight and two after: solutions five times a second (two talkers in
  // each), the rest once a second, the satellites in view in three parts without a time, a date
  // every two seconds and one set of DOPs.
  for (int step = 0; step < 25; ++step) {
    const int cs = (8639700 + 20 * step) % 8640000;
    log += NmeaSentence("GPGGA," + time(cs) + ",4530.000,N,12215.000,W,1,08,0.9,50.0,M,-20.5,M,,");
    log += NmeaSentence("GNGGA," + time(cs) + ",4530.000,N,12215.000,W,1,08,0.9,50.0,M,-20.5,M,,");
    if (step % 5 != 0) continue;
    log += NmeaSentence("GPRMC," + time(cs) + ",A,4530.000,N,12215.000,W,0.0,0.0,010124,,");
    for (int part = 1; part <= 3; ++part) log += NmeaSentence("GPGSV,3," + std::to_string(part) + ",09,01,40,083,46");
    if (step % 10 == 0) log += NmeaSentence("GPZDA," + time(cs) + ",01,01,2024,00,00");
    if (step == 5) log += NmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  }
  // The receiver's listings of the time the log was made.
  log += "[OUTPUT]NMEAGGA,ONTIME,1\r\n[OUTPUT]NMEAGSV,OFF\r\n[PROFILE_BEGIN]\r\n[OUTPUT]NMEARMC,OFF*41\r\n";
  log += "[PROFILE_END]\r\n[OK]PROFILE\r\n";
  log += NmeaSentence("GPVTG,last");
  const std::string path = folder.WriteFile("rates.log", log).string();
  Reply("[OUTPUT]NMEAGST,ONTIME,1\r\n");
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(path, 1, settings), VEVIRO_OK);
  ASSERT_TRUE(PlayOnceSubscribed(settings, "ALL", m_view->GetSafeHwnd()));
  ASSERT_TRUE(PlayedUntil([&] { return !m_view->GetSentence(Row("$GPVTG")).isEmpty(); })) << "the log was never played";
  struct Expected {
    const char* row;
    const char* rate;
  };
  const Expected rates[] = {{"$GPGGA", "5 Hz"}, {"$GPRMC", "1 Hz"}, {"$GPGSV", "1 Hz"}, {"$GPZDA", ""},
                            {"$GPGSA", ""},      {"$GPGST", ""},     {"$GPVTG", ""},     {"$GPGLL", ""}};
  for (const Expected& e : rates) EXPECT_EQ(RateText(Row(e.row)), e.rate) << e.row;
  for (int row = 0; row < m_view->GetRowCount(); ++row) {
    if (m_view->GetSentence(row).isEmpty()) continue;
    EXPECT_NE(RateText(row), "Off") << m_view->GetSentenceId(row).toStdString();
    EXPECT_NE(RateText(row), "??") << m_view->GetSentenceId(row).toStdString();
  }
  CTVXVeviROConfigurator::GetInstance()->CloseFileDevice();
  ASSERT_TRUE(RunQtPosted());
  // Once the playback is over, the next listing of a receiver is read again.
  m_view->ShowNoLiveData("over");
  Reply("[OUTPUT]NMEAGGA,ONTIME,0.10\r\n");
  EXPECT_EQ(RateText(Row("$GPGGA")), "10 Hz");
  EXPECT_EQ(RateText(Row("$GPRMC")), "Off");
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
}

namespace {

// The NMEA view and the profile dialog on the simulated receiver's port, as the operator has them:
// the view open beside the dialog while the receiver streams its sentences.
class NmeaRatesBesideProfilesTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    SSimWholeReceiverOptions options;
    options.without = {"corvanta", "loaders"};
    m_receiver = std::make_unique<CSimWholeReceiver>(options);
    m_manager = CTVXVeviROConfigurator::GetInstance();
    ASSERT_TRUE(m_manager->OpenPort(m_receiver->Receiver().DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    ASSERT_TRUE(m_manager->SubscribePort("[MARK]", m_marks.Handle(), RECEIVER_PORT_INDEX));
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 600), false));
    m_view = std::make_unique<CNewMessageViewNmea>(&m_host);
    m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
    m_dialog = std::make_unique<CConfigureUserProfileDlg>(nullptr);
    m_dialog->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->GetProbe().IsAnswered(); }));
    // The probe's last step, a tick later, sets outputs of its own ("[OUTPUT]OK,ONCHANGE"), whose
    // acknowledgements send the view for a listing: left to its timer, that listing comes in the
    // middle of a case, and may answer before a rate the case chooses and arrive after it.
    while (m_dialog->GetProbe().IsProbing()) m_dialog->SendMessage(WM_TIMER, CConfigureUserProfileDlg::PROBE_TIMER_ID, 0);
    Settle();
  }
  void TearDown() override {
    m_dialog.reset();
    m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
    m_manager->UnsubscribePort("[MARK]", m_marks.Handle(), RECEIVER_PORT_INDEX);
    m_manager->ClosePort(RECEIVER_PORT_INDEX);
    EXPECT_TRUE(PumpPosted());
  }

  // Everything the program wrote to the receiver has been answered and the answers handled here
  // (the receiver sends its mark back once it answered everything before it), and so has what
  // those answers sent for in turn: an acknowledged rate sends the view for a listing, which may
  // go out only after the first mark, but always before the second.
  void Settle() {
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(PumpPosted());
      const std::string mark = CSimReceiver::Mark(++m_nMarks);
      ASSERT_TRUE(m_manager->SendCommand(mark, HWND{}, RECEIVER_PORT_INDEX));
      const auto echoed = [&] {
        for (const TestWindow::Message& message : m_marks.Messages(WM_TVX_RX_PACKET)) {
          const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(message.lParam);
          if (std::string(packet->GetText(), packet->GetLength()) == mark) return true;
        }
        return false;
      };
      ASSERT_TRUE(PumpUntil(echoed)) << "the receiver's mark never came back";
    }
    ASSERT_TRUE(PumpPosted());
  }
  int Row(const std::string& output) const {
    const std::vector<std::string>& names = m_view->GetCommandNames();
    return static_cast<int>(std::find(names.begin(), names.end(), output) - names.begin());
  }
  QString RateText(int row) const {
    CXTPReportControl& report = m_view->GetReport();
    return report.GetItem(row, CNewMessageViewNmea::COLUMN_RATE)->GetCaption(report.GetColumn(CNewMessageViewNmea::COLUMN_RATE));
  }
  // The operator picks a rate in place.
  void Choose(const std::string& output, const char* rate) {
    ASSERT_TRUE(m_view->GetReport().EditItem(Row(output), CNewMessageViewNmea::COLUMN_RATE));
    auto* list = qobject_cast<QComboBox*>(m_view->GetReport().GetInplaceEditor());
    ASSERT_NE(list, nullptr);
    emit list->activated(list->findText(rate));
  }
  void Refresh() {
    ASSERT_TRUE(m_view->GetPaneManager().FindPane(CNewMessageViewNmea::IDP_SENTENCES)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  }
  // Runs an operation of the dialog and waits for the box that ends it: a load takes as long as the
  // line and the machine make it, so the box is waited for while the receiver answers the lines.
  void RunProfileOperation(UINT operation, const std::filesystem::path& file, bool reset, const char* done) {
    const std::size_t before = m_boxes.Count();
    m_dialog->GetDlgItemAs<CButton>(operation)->Click();
    m_dialog->SetDlgItemText(CConfigureUserProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(file.string()));
    m_dialog->CheckDlgButton(CConfigureUserProfileDlg::IDC_SAVE_CURRENT, BST_CHECKED);
    m_dialog->CheckDlgButton(CConfigureUserProfileDlg::IDC_LOAD_NO_RESET, reset ? BST_UNCHECKED : BST_CHECKED);
    m_dialog->GetDlgItemAs<CButton>(operation == CConfigureUserProfileDlg::IDC_OP_SAVE ? CConfigureUserProfileDlg::IDC_BTN_SAVE
                                                                                      : CConfigureUserProfileDlg::IDC_BTN_LOAD)
        ->Click();
    ASSERT_TRUE(PumpWhileMoving([&] { return m_boxes.Count() > before; }, [&] { return m_receiver->Receiver().AnsweredSize(); },
                                "the bytes of the operation the receiver answered"));
    ASSERT_EQ(m_boxes.Last().text, done);
  }
  // Each row's rate beside the receiver's, as "output=view/receiver" where they differ.
  std::vector<std::string> Mismatches() const {
    return m_receiver->RateMismatches(m_view->GetCommandNames(),
                                      [this](const std::string& output) { return RateText(Row(output)).toStdString(); });
  }

  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  TempDir m_folder;
  std::unique_ptr<CSimWholeReceiver> m_receiver;
  CTVXVeviROConfigurator* m_manager = nullptr;
  TestWindow m_marks;
  int m_nMarks = 0;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewNmea> m_view;
  std::unique_ptr<CConfigureUserProfileDlg> m_dialog;
};

}  // namespace

// Whatever brings a listing of the receiver's settings or changes them, the view's rates stay the
// receiver's: its own listing, a profile saved (the listing the dialog reads names the rates as
// they were sent, ".2", each line with its check), a profile loaded with and without a reset, and
// a stored profile listed by another window.
TEST_F(NmeaRatesBesideProfilesTest, TheRatesStayTheReceiversWhoeverListsOrLoads) {
  const auto file = m_folder.File("RATES.tpt");
  using ProfileDlg = CConfigureUserProfileDlg;
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"the view's own listing", [&] { Refresh(); }},
      {"rates chosen in place",
       [&] {
         Choose("NMEAGGA", "5 Hz");
         Choose("NMEAGSV", "Off");
         Choose("NMEAZDA", "10 Hz");
       }},
      {"a profile saved", [&] { RunProfileOperation(ProfileDlg::IDC_OP_SAVE, file, false, "Save Complete."); }},
      {"other rates chosen",
       [&] {
         Choose("NMEAGGA", "1 Hz");
         Choose("NMEAZDA", "Off");
         Choose("NMEARMC", "5 Hz");
       }},
      {"the profile loaded", [&] { RunProfileOperation(ProfileDlg::IDC_OP_LOAD, file, false, "Load completed!"); }},
      {"a stored profile listed by another window",
       [&] {
         Choose("NMEAGGA", "10 Hz");
         Settle();
         ASSERT_TRUE(m_manager->SendCommand("[PROFILE]OUTPUT,\"RATES\"\r\n", HWND{}, RECEIVER_PORT_INDEX));
       }},
      {"the profile loaded after a reset",
       [&] {
         Choose("NMEAGSA", "Off");
         RunProfileOperation(ProfileDlg::IDC_OP_LOAD, file, true, "Load completed!");
       }},
  };
  for (const Step& step : steps) {
    step.run();
    Settle();
    EXPECT_THAT(Mismatches(), ElementsAre()) << step.what;
  }
  // The steps changed what they were meant to change.
  EXPECT_EQ(RateText(Row("NMEAGGA")), "5 Hz");
  EXPECT_EQ(RateText(Row("NMEAGSV")), "Off");
  EXPECT_EQ(RateText(Row("NMEAGSA")), "Off");
  EXPECT_EQ(RateText(Row("NMEAZDA")), "10 Hz");
}

// The view's own rate commands are acknowledged like anyone's: a menu command that sets every row
// asks for the listing once, not once a row (the receiver answers in order, so the one listing
// comes after every command), and the rates end as the receiver's.
TEST_F(NmeaRatesBesideProfilesTest, SettingEveryRateAsksForOneListing) {
  Settle();
  const auto listings = [&] {
    const std::vector<std::string> commands = m_receiver->Receiver().Commands();
    return std::count(commands.begin(), commands.end(), std::string("[OUTPUT]"));
  };
  const auto before = listings();
  m_view->OnSetAllRatesTo1Hz();
  Settle();
  EXPECT_EQ(listings() - before, 1);
  EXPECT_THAT(Mismatches(), ElementsAre());
  EXPECT_EQ(RateText(Row("NMEAGLL")), "1 Hz");
}
