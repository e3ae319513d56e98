// The converse of the live values' endings: what a user does that is no ending (every window
// opened and closed, every Refresh, Close All, a rate or a navigation mode changed) leaves every
// value the main frame shows of the receiver shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "tests/app/LiveValuesFixture.h"
#include "views/NewMessageViewPvt1b.h"

namespace live_values {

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
    if (!row.asksAgain) ExpectShownNow(LiveKinds(true));
    ASSERT_NO_FATAL_FAILURE(seconds(row.seconds));
    ExpectAgeLimitOfTheFix();
    if (HasFailure()) return;
  }
  EXPECT_TRUE(Port().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Receivers, KeptValuesTest,
                         testing::Values(KeptCase{"ListStreamed", ListPace::Streamed}, KeptCase{"ListAskedOnly", ListPace::AskedOnly}),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

}  // namespace live_values
