// What is shown of the receiver is current, and comes back: every view of the catalogue, the
// information panel and the status bar's receiver panes, in the whole main frame against the
// simulated receiver through the real port dialog (or the playback dialog). Nothing passes for
// current after 3 s of silence, a lost link, a Disconnect (with the receiver's packets still on
// their way), a playback's end or a view's closing; every value comes back with the next packets,
// the answers the views had asked for too, without a Refresh. A lost fix leaves no motion, a
// solution heard once, right after a silence or once between two pauses (its stream switched off
// and on from the terminal, or paused by the receiver) goes stale as any other, and a paused
// playback says so. The values are read where the user sees them (cells, texts, gauge needles, plotted
// satellites, the corrections-age marker, the battery panes), each of a kind; a live view shows
// every kind its row names. A view of the catalogue without a row fails.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "io/TVXVeviROConfigurator.h"
#include "tests/app/LiveValuesFixture.h"
#include "tests/common/Screenshot.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/base/MessageTab.h"

namespace live_values {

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
  SwitchedOffOnAndOff,
  PausedByTheReceiver,
  PausedPlayback,
};

struct ConditionCase {
  const char* name;
  int mode;
  Condition condition;
};
void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.name; }

class LiveValuesTest : public LiveValuesFixture, public ::testing::WithParamInterface<ConditionCase> {
 protected:
  void SetUp() override { ShowEveryView(GetParam().mode); }
};

TEST_P(LiveValuesTest, WhatIsShownIsCurrentAndComesBack) {
  switch (GetParam().condition) {
    case Condition::PlaybackEnd: {
      Play(10);
      ExpectAllLive(true);
      // The round that plays now is the last: it ends at the end of its file.
      Playback().CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_UNCHECKED);
      // How long a round takes follows the machine's speed (every view draws each of its seconds):
      // its end is awaited for as long as the playback moves on through its file.
      ASSERT_TRUE(RunEventsWhileMoving(
          [] { return CTVXVeviROConfigurator::GetInstance()->GetPlaybackState() == PLAYBACK_STOPPED; }, PlaybackPosition,
          "the playback's position"));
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
      ASSERT_EQ(CTVXVeviROConfigurator::GetInstance()->GetPlaybackState(), PLAYBACK_PAUSED);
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
      // silence is no period of it, and what the rest brings stays (the correction satellites too,
      // which the solution only placed).
      ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, 10, false));
      ASSERT_TRUE(TickUntil([&] { return ControlPane().contains("No data from the receiver"); })) << ControlPane().toStdString();
      Send(*sim, 20, 1);
      ASSERT_NO_FATAL_FAILURE(AwaitSolution(20));
      ExpectAllLive(false);
      ASSERT_NO_FATAL_FAILURE(TicksWithoutSolution(*sim, 21, 4));
      ExpectNoneCurrent({}, kSolutionKinds);
      ExpectShownNow(LiveKindsBut(kSolutionKinds));
      return;
    }
    case Condition::SwitchedOffOnAndOff:
    case Condition::PausedByTheReceiver: {
      // The solution streams every second, long enough to show its period. Then it stops while the
      // rest comes (switched off from the terminal, or paused by the receiver itself), comes once
      // more 20 s later (switched on again, and off as soon as it shows) and stops again, and so
      // once more 30 s after: the times it was gone are no period of it, and each one solution goes
      // as soon as any would.
      ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, 10, false));
      m_nNext = 13;
      for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(PassSecond(*sim));
      const bool typed = GetParam().condition == Condition::SwitchedOffOnAndOff;
      const auto output = [&](const std::string& mode) {
        if (typed) {
          ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->SendCommand("[OUTPUT]PVT1B," + mode + "\r\n", NULL_HWND, RECEIVER_PORT_INDEX));
        }
      };
      ASSERT_NO_FATAL_FAILURE(output("OFF"));
      std::uint32_t second = 16;
      for (const int pause : {20, 30}) {
        SCOPED_TRACE("the one solution after a pause of " + std::to_string(pause) + " s");
        ASSERT_NO_FATAL_FAILURE(TicksWithoutSolution(*sim, second, pause));
        second += static_cast<std::uint32_t>(pause);
        ExpectNoneCurrent({}, kSolutionKinds);
        ASSERT_NO_FATAL_FAILURE(output("ONTIME,1"));
        Send(*sim, second, 1);
        ASSERT_NO_FATAL_FAILURE(AwaitSecond(second));
        ASSERT_NO_FATAL_FAILURE(AwaitSolution(second));
        Tick();
        ASSERT_TRUE(PumpPosted());
        ExpectShownNow(LiveKinds(false));
        ASSERT_NO_FATAL_FAILURE(output("OFF"));
        ASSERT_NO_FATAL_FAILURE(TicksWithoutSolution(*sim, ++second, 4));
        second += 4;
        ExpectNoneCurrent({}, kSolutionKinds);
        ExpectShownNow(LiveKindsBut(kSolutionKinds));
      }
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
                    ConditionCase{"SwitchedOffOnAndOff", FRAME_MODE_ADVANCED, Condition::SwitchedOffOnAndOff},
                    ConditionCase{"PausedByTheReceiver", FRAME_MODE_ADVANCED, Condition::PausedByTheReceiver},
                    ConditionCase{"PausedPlayback", FRAME_MODE_ADVANCED, Condition::PausedPlayback},
                    ConditionCase{"WizardSilence", FRAME_MODE_RTK_WIZARD, Condition::Silence},
                    ConditionCase{"WizardLostLink", FRAME_MODE_RTK_WIZARD, Condition::LostLink},
                    ConditionCase{"WizardDisconnect", FRAME_MODE_RTK_WIZARD, Condition::Disconnect},
                    ConditionCase{"WizardPlaybackEnd", FRAME_MODE_RTK_WIZARD, Condition::PlaybackEnd},
                    ConditionCase{"WizardCloseAllAndReopen", FRAME_MODE_RTK_WIZARD, Condition::CloseAllAndReopen}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

}  // namespace live_values
