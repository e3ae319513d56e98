#include "app/TerminalWnd.h"
#include "toolkit/Desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DockBarTools.h"
#include "app/InfoPanel.h"
#include "shell/ShellIds.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/ReportControl.h"
#include "views/CorvantaSatellites.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewNmea.h"
#include "views/NewMessageViewPvt1b.h"

namespace {

TEST(TerminalLogicTest, ResponseTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"[ok]", "[OK]"},
      {"[OUTPUT]PVT1B,ONCE", "[OUTPUT]"},
      {"[PVT1B]", ""},             // binary messages answer with their own frames
      {"[ax]", "[AX]"},            // two characters between the brackets are enough
      {"[a]", ""},                 // a single character is not
      {"[]", ""},
      {"no brackets", ""},
      {"]wrong[ order", ""},
      {"[ out put ]x", "[OUTPUT]"},  // blanks removed
      {"[BASEMODE]x", "[BASEMODE]"},
      {"[B ]", ""},                // the last character after removing blanks is B
  };
  for (const auto& [command, tag] : cases) EXPECT_EQ(ResponseTagOf(command), QString(tag)) << command;
}

TEST(TerminalLogicTest, HistoryKeepsDistinctNewestLast) {
  std::vector<QString> history;
  RememberCommand(history, "[A]");
  RememberCommand(history, "[B]");
  RememberCommand(history, "[A]");
  EXPECT_EQ(history, (std::vector<QString>{"[B]", "[A]"}));
  RememberCommand(history, "[a]");  // case-sensitive
  EXPECT_EQ(history.size(), 3u);
  history.clear();
  for (int i = 0; i < 26; ++i) RememberCommand(history, QString("[C%1]").arg(i));
  ASSERT_EQ(history.size(), 25u);
  EXPECT_EQ(history.front(), "[C1]");
  EXPECT_EQ(history.back(), "[C25]");
}

TEST(TerminalLogicTest, RecallWrapsBothWays) {
  const std::vector<QString> history = {"[A]", "[B]", "[C]"};
  int position = 3;  // after a send
  std::vector<QString> down;
  for (int i = 0; i < 4; ++i) down.push_back(RecallOlder(history, position).value_or("-"));
  EXPECT_EQ(down, (std::vector<QString>{"[C]", "[B]", "[A]", "[C]"}));
  position = 3;
  std::vector<QString> up;
  for (int i = 0; i < 4; ++i) up.push_back(RecallNewer(history, position).value_or("-"));
  EXPECT_EQ(up, (std::vector<QString>{"[A]", "[B]", "[C]", "[A]"}));

  const std::vector<QString> empty;
  int none = 0;
  EXPECT_FALSE(RecallOlder(empty, none));
  EXPECT_FALSE(RecallNewer(empty, none));
}

TEST(TerminalLogicTest, KeywordTableEndsAtProfileEnd) {
  EXPECT_STREQ(g_pszReceiverCommands.front(), "[PROFILE_BEGIN]");
  EXPECT_STREQ(g_pszReceiverCommands[14], "[OUTPUT]");
  EXPECT_STREQ(g_pszReceiverCommands[17], "[PORT]");
  EXPECT_STREQ(g_pszReceiverCommands.back(), "[PROFILE_END]");
}

}  // namespace

namespace {

// Ctrl+C in the output list copies its selected line, even inside a window whose Copy command
// has the same shortcut (the frame's accelerators): the list claims the key before the shortcut.
TEST(TerminalKeysTest, CtrlCInTheOutputListCopiesTheSelectedLine) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 450, 260)));
  CTerminalWnd terminal;
  ASSERT_TRUE(terminal.Create(&host, 116, QRect(0, 0, 450, 260)));
  terminal.AddOutputLine("[PING]1", true);
  terminal.AddOutputLine("[VERSION]1.2", true);
  QTreeWidget* tree = terminal.GetOutputList().Tree();
  tree->setCurrentItem(tree->topLevelItem(1));
  toolkit::SetClipboardText("before");

  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  override.ignore();
  QCoreApplication::sendEvent(tree, &override);
  EXPECT_TRUE(override.isAccepted());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(tree, &press);
  EXPECT_EQ(toolkit::GetClipboardText(), "[VERSION]1.2");

  // Other keys stay with the frame's shortcuts.
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
  other.ignore();
  QCoreApplication::sendEvent(tree, &other);
  EXPECT_FALSE(other.isAccepted());
}

// The command row follows the desktop's font from 8 to 14 points: "Send" shows whole inside its
// button as the style draws it, and the command edit has the height of a line of the font.
TEST(TerminalLayoutTest, TheCommandRowHoldsItsTextsInTheDesktopsFont) {
  const QFont before = QApplication::font();
  for (const int pixels : {11, 13, 16, 19}) {
    QFont font = before;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 450, 260)));
    CTerminalWnd terminal;
    ASSERT_TRUE(terminal.Create(&host, 116, QRect(0, 0, 450, 260)));
    auto* send = qobject_cast<QPushButton*>(terminal.GetDlgItem(IDC_TERMINAL_SEND)->GetWidget());
    ASSERT_NE(send, nullptr);
    QStyleOptionButton option;
    option.initFrom(send);
    option.text = send->text();
    const QRect contents = send->style()->subElementRect(QStyle::SE_PushButtonContents, &option, send);
    // The application's font stands for the desktop's here, as in every test program.
    EXPECT_EQ(QFontInfo(send->font()).pixelSize(), pixels) << "the command row keeps a font of its own";
    const QFontMetrics metrics(send->font());
    EXPECT_LE(metrics.horizontalAdvance(send->text()), contents.width()) << pixels << " px: \"Send\" is cut";
    EXPECT_LE(metrics.height(), contents.height()) << pixels << " px: \"Send\" is cut";
    QWidget* edit = terminal.GetCommandEdit().GetWidget();
    EXPECT_GE(edit->height(), QFontMetrics(edit->font()).height()) << pixels << " px: the command edit is lower than its text";
    EXPECT_EQ(send->geometry().right(), terminal.GetWidget()->width() - 1) << pixels << " px";
    EXPECT_LE(edit->geometry().right(), send->geometry().left()) << pixels << " px: the edit runs under Send";
  }
  QApplication::setFont(before);
}

// The NMEA view, the position and Corvanta views and the information panel in the frame beside
// the Input Terminal, against the whole simulated receiver: what a command typed in the terminal
// changes is shown without a Refresh.
class TerminalChangesShownTest : public ReceiverLinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BuildShownFrame());
    SSimWholeReceiverOptions options;
    options.without = {"loaders"};
    m_receiver = std::make_unique<CSimWholeReceiver>(options);
    ASSERT_NO_FATAL_FAILURE(Connect(m_receiver->Receiver()));
    frame->ShowView(IDS_VIEW_CORVANTA);
    frame->ShowView(IDS_VIEW_PVT);
    frame->ShowView(IDS_VIEW_NMEA);
    m_nmea = dynamic_cast<CNewMessageViewNmea*>(frame->FindView(IDS_VIEW_NMEA));
    m_pvt = dynamic_cast<CNewMessageViewPvt1b*>(frame->FindView(IDS_VIEW_PVT));
    m_corvanta = dynamic_cast<CNewMessageViewCorvanta*>(frame->FindView(IDS_VIEW_CORVANTA));
    ASSERT_TRUE(m_nmea && m_pvt && m_corvanta);
    ASSERT_TRUE(PumpUntil([&] { return Rate("NMEAGGA") == "1 Hz"; }, kEventWaitMs)) << "the view never had the receiver's rates";
  }
  void TearDown() override {
    m_corvanta = nullptr;
    m_pvt = nullptr;
    m_nmea = nullptr;
    ReceiverLinkFixture::TearDown();
    m_receiver.reset();
  }

  void Type(const std::string& command) {
    CTerminalWnd& terminal = frame->GetTerminalWnd();
    terminal.GetCommandEdit().SetWindowText(QString::fromStdString(command));
    terminal.OnSend();
  }
  // The rate the NMEA view shows for an output.
  QString Rate(const std::string& output) const {
    const std::vector<std::string>& names = m_nmea->GetCommandNames();
    const int row = static_cast<int>(std::find(names.begin(), names.end(), output) - names.begin());
    CXTPReportControl& report = m_nmea->GetReport();
    CXTPReportRecordItem* item = report.GetItem(row, CNewMessageViewNmea::COLUMN_RATE);
    return item ? item->GetCaption(report.GetColumn(CNewMessageViewNmea::COLUMN_RATE)) : QString();
  }
  // Each output whose shown rate is not the receiver's, as "output=view/receiver".
  std::vector<std::string> RateMismatches() const {
    return m_receiver->RateMismatches(m_nmea->GetCommandNames(),
                                      [this](const std::string& output) { return Rate(output).toStdString(); });
  }
  QString EngineMode() const {
    const CPVTPaneNavigationStatus& pane = m_pvt->GetPaneNavigationStatus();
    return pane.m_bGpsMode ? (pane.m_bGnssMode ? "BOTH" : "GPS") : pane.m_bGnssMode ? "GNSS" : "";
  }

  std::unique_ptr<CSimWholeReceiver> m_receiver;
  CNewMessageViewNmea* m_nmea = nullptr;
  CNewMessageViewPvt1b* m_pvt = nullptr;
  CNewMessageViewCorvanta* m_corvanta = nullptr;
};

// Every command that changes an output's rate or a setting a view shows, typed in the terminal in
// turn: once the receiver acknowledges it, the views show the receiver's new value, and every NMEA
// rate is the receiver's (a command that changes none, storing a profile, leaves them so).
TEST_F(TerminalChangesShownTest, WhatATypedCommandChangesIsShownWithoutRefresh) {
  struct Shown {
    const char* what;
    std::function<QString()> read;
    QString expected;
  };
  struct Step {
    const char* typed;
    std::vector<Shown> shown;
  };
  const auto rate = [this](const char* output, const char* expected) {
    return Shown{output, [this, output] { return Rate(output); }, expected};
  };
  const Shown gpsMode{"engine mode", [this] { return EngineMode(); }, "GPS"};
  const auto definedSatellite = [this](const char* expected) {
    return Shown{"defined satellite",
                 [this] { return m_corvanta->GetPaneDefineSatellite().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID); },
                 expected};
  };
  const auto role = [this](const char* expected) {
    return Shown{"RTK role", [this] { return frame->GetDockBarTools().GetInfoPanel().GetBaseCorrections(); }, expected};
  };
  const Step steps[] = {
      {"[OUTPUT]NMEAGGA,OFF", {rate("NMEAGGA", "Off")}},
      {"[OUTPUT]NMEAGLL,ONTIME,0.2", {rate("NMEAGLL", "5 Hz")}},
      {"[OUTPUT]NMEAZDA,ONTIME,0.1", {rate("NMEAZDA", "10 Hz")}},
      {"[PROCESSRATE]5,5", {{"navigation rate", [this] { return m_pvt->GetPanePvt().m_strNavRate; }, "5"}}},
      {"[ANTENNAHEIGHT]ON,2000,2030,85", {{"phase centre", [this] { return m_pvt->GetPaneAntenna().m_strPhaseCenter; }, "2000 mm"}}},
      {"[CORVANTAMODE]GPS", {gpsMode}},
      {"[RTKMODE]ROVER,ROVERREPEATER", {role("ROVERREPEATER")}},
      {"[DEFINECVSAT]DEFINE,402,1545.9", {definedSatellite("402")}},
      {"[DEFINECVSAT]DELETE", {definedSatellite("")}},
      // A profile stored from the settings of now, then other settings.
      {"[PROFILE]SAVEAS,\"FAST\"", {rate("NMEAZDA", "10 Hz"), gpsMode, role("ROVERREPEATER")}},
      {"[OUTPUT]NMEAZDA,OFF", {rate("NMEAZDA", "Off")}},
      {"[CORVANTAMODE]GNSS", {{"engine mode", [this] { return EngineMode(); }, "GNSS"}}},
      {"[RTKMODE]ROVER,NORMAL", {role("NORMAL")}},
      // The profile put in use brings its rates and settings back.
      {"[USEPROFILE]\"FAST\"", {rate("NMEAZDA", "10 Hz"), rate("NMEAGLL", "5 Hz"), gpsMode, role("ROVERREPEATER")}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    Type(step.typed);
    const auto shownAll = [&] {
      for (const Shown& shown : step.shown)
        if (shown.read() != shown.expected) return false;
      return RateMismatches().empty();
    };
    if (PumpUntil(shownAll, kEventWaitMs)) continue;
    for (const Shown& shown : step.shown) EXPECT_EQ(shown.read().toStdString(), shown.expected.toStdString()) << shown.what;
    EXPECT_THAT(RateMismatches(), testing::ElementsAre());
  }
}

}  // namespace

