// The quick-start dialogs against the simulated receiver on a pseudo-terminal: the START command
// byte for byte, the status followed to its end, cancel, reset, the time-out and the cycle abort;
// the receiver's current position read back into the entry control with its sign.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "dialogs/ConfigureQRXQuickStartDlg.h"
#include "dialogs/ConfigureQRXQuickStartStatusDlg.h"
#include "platform/Time.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/dialogs/SimReceiverPortTest.h"

namespace {

using Status = CConfigureQRXQuickStartStatusDlg;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr const char* kPoll = "[QRXQUICKSTART]";

class QuickStartTest : public SimReceiverPortTest {
 protected:

  // Runs start (which runs the status dialog modally) while script is handed the open status
  // dialog every 20 ms. A dialog still open at the ceiling is ended with -2 and fails the test.
  void RunScripted(const std::function<void()>& start, const std::function<void(Status&)>& script) {
    const std::uint64_t deadline = GetTickCount64() + kEventWaitMs;
    const CModalWatch watch(20, [&](QWidget* modal) {
      auto* dialog = dynamic_cast<Status*>(CWnd::FromWidget(modal));
      if (!dialog) return;
      if (GetTickCount64() > deadline) {
        ADD_FAILURE() << "the status dialog did not end; status " << dialog->GetStatusText().toStdString();
        dialog->EndDialog(-2);
        return;
      }
      script(*dialog);
    });
    start();
  }
  // Runs a status dialog for the position; answers its result.
  int RunStatus(double latitude, double longitude, double height, const std::function<void(Status&)>& script) {
    int result = 0;
    RunScripted(
        [&] {
          Status dialog(latitude, longitude, height, nullptr);
          result = dialog.DoModal();
        },
        script);
    return result;
  }
  std::vector<std::string> CommandsAfter(const std::string& first) const {
    std::vector<std::string> after;
    bool seen = false;
    for (const std::string& line : sim->Commands()) {
      if (seen) after.push_back(line);
      seen = seen || line == first;
    }
    return after;
  }
  // Polls the receiver has answered since the start.
  int Polls() const {
    const auto commands = sim->Commands();
    return static_cast<int>(std::count(commands.begin(), commands.end(), kPoll));
  }
};

bool CloseEnabled(Status& dialog) { return dialog.GetDlgItem(Status::IDC_BTN_CLOSE_STATUS)->IsWindowEnabled(); }
int Progress(Status& dialog) { return dialog.GetDlgItemAs<CProgressCtrl>(Status::IDC_PROGRESS)->GetPos(); }

}  // namespace

TEST_F(QuickStartTest, FollowsTheStatusToItsEndAndKeepsPollingUntilClosed) {
  struct Seen {
    std::string text;
    int progress;
    bool closeEnabled;
  };
  std::vector<Seen> seen;
  int pollsAtCompletion = -1;
  const int result = RunStatus(51.5, -2.25, 45.5, [&](Status& dialog) {
    EXPECT_EQ(dialog.GetDlgItemText(Status::IDC_STATUS), dialog.GetStatusText());
    const std::string text = dialog.GetStatusText().toStdString();
    if (!text.empty() && (seen.empty() || seen.back().text != text || seen.back().progress != Progress(dialog)))
      seen.push_back({text, Progress(dialog), CloseEnabled(dialog)});
    if (dialog.GetLastStatus() != 3) return;
    // Completion leaves the polling on until the user closes.
    if (pollsAtCompletion < 0) pollsAtCompletion = Polls();
    if (Polls() >= pollsAtCompletion + 2 && !dialog.IsClosing()) dialog.SendMessage(WM_COMMAND, Status::IDC_BTN_CLOSE_STATUS, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Everything the dialog wrote has reached the receiver: the marker written behind it did.
  ASSERT_TRUE(PumpAnswered(*sim));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0].text, "Waiting for sufficient measurements...");
  EXPECT_FALSE(seen[0].closeEnabled);
  EXPECT_EQ(seen[1].text, "Quick start in progress...");
  EXPECT_EQ(seen[1].progress, 25);
  EXPECT_EQ(seen[2].text, "Quick start in progress...");
  EXPECT_EQ(seen[2].progress, 75);
  EXPECT_FALSE(seen[2].closeEnabled);
  EXPECT_EQ(seen[3].text, "Quick start completed!");
  EXPECT_EQ(seen[3].progress, 100);
  EXPECT_TRUE(seen[3].closeEnabled);
  // Exactly the START line, then nothing but status polls; none after the dialog ended.
  const std::string start = "[QRXQUICKSTART]START,51,30,0.000000,-2,15,0.000000,45.500000\r\n";
  const std::string received = WithoutMarkers(sim->Received());
  ASSERT_EQ(received.substr(0, start.size()), start);
  std::string polls;
  for (int i = 0; i < Polls(); ++i) polls += "[QRXQUICKSTART]\r\n";
  EXPECT_EQ(received.substr(start.size()), polls);
}

TEST_F(QuickStartTest, CancelResetAndEscapeTellTheReceiverAndEndTheDialog) {
  struct Case {
    UINT command;
    const char* sent;
  } cases[] = {{Status::IDC_BTN_CANCEL, "[QRXQUICKSTART]CANCEL"},
               {IDCANCEL, "[QRXQUICKSTART]CANCEL"},
               {Status::IDC_BTN_RESET, "[QRXQUICKSTART]RESET"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    sim->Setup().SetQuickStartSequence({"2,40,10,0,0"});
    const std::size_t before = sim->Commands().size();
    bool pressed = false;
    const int result = RunStatus(-0.5, 0.5, 0, [&](Status& dialog) {
      if (pressed || dialog.GetStatusText() != "Quick start in progress...") return;
      pressed = true;
      dialog.SendMessage(WM_COMMAND, c.command, 0);
      EXPECT_TRUE(dialog.IsClosing());
      EXPECT_EQ(Progress(dialog), 100);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(pressed);
    // All the dialog wrote has reached the receiver, so the next case counts from a settled link
    // (its cancel names no case: an earlier case's would pass for it).
    ASSERT_TRUE(PumpAnswered(*sim));
    const std::vector<std::string> all = sim->Commands();
    // The marker of that look closes the list.
    const std::vector<std::string> commands(all.begin() + static_cast<std::ptrdiff_t>(before), all.end() - 1);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "[QRXQUICKSTART]START,-0,30,0.000000,0,30,0.000000,0.000000");
    // The closing tick polls no more.
    EXPECT_EQ(commands.back(), c.sent);
    EXPECT_TRUE(WithoutMarkers(sim->Received()).ends_with(std::string(c.sent) + "\r\n"));
  }
}

TEST_F(QuickStartTest, FiftyOneIdleRepliesInARowTimeOut) {
  sim->Setup().SetQuickStartSequence({"1,0,0,0,0"});
  int lastCount = -1;
  std::string lastText;
  const int result = RunStatus(10, 20, 30, [&](Status& dialog) {
    if (dialog.IsClosing()) {
      lastText = dialog.GetStatusText().toStdString();
      return;
    }
    // Once polling runs, the test polls as fast as the receiver answers instead of once a second.
    if (dialog.GetLastStatus() != 1 || dialog.GetPollCount() == lastCount) return;
    lastCount = dialog.GetPollCount();
    dialog.SendMessage(WM_TIMER, Status::QUICKSTART_POLL_TIMER, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(lastText, "Quick start timed out");
  EXPECT_GE(Polls(), 51);
  EXPECT_THAT(sim->Commands(), Not(Contains("[QRXQUICKSTART]CANCEL")));
}

TEST_F(QuickStartTest, ASilentReceiverIsPolledUntilTheUserCancels) {
  sim->SetCommandHandler([](const std::string& line) -> std::optional<std::string> {
    if (line == "[QRXQUICKSTART]") return std::string();  // no answer
    return std::nullopt;
  });
  const int result = RunStatus(1, 1, 1, [&](Status& dialog) {
    // The time-out counts replies: three unanswered polls later nothing has ended.
    if (dialog.IsClosing() || Polls() < 3) return;
    EXPECT_EQ(dialog.GetPollCount(), 0);
    EXPECT_TRUE(dialog.GetStatusText().isEmpty());
    dialog.SendMessage(WM_COMMAND, Status::IDC_BTN_CANCEL, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_TRUE(sim->WaitReceived("[QRXQUICKSTART]CANCEL\r\n", kEventWaitMs));
  EXPECT_EQ(sim->Commands().back(), "[QRXQUICKSTART]CANCEL");
}

TEST_F(QuickStartTest, CyclesOverTheLimitAbort) {
  sim->Setup().SetQuickStartSequence({"2,40,10,0,0", "2,40,41,0,0"});
  std::string text;
  const int result = RunStatus(1, 1, 1, [&](Status& dialog) { text = dialog.GetStatusText().toStdString(); });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(text, "Cycle count exceeded its limit, QuickStart was aborted");
  EXPECT_EQ(Polls(), 2);
}

TEST_F(QuickStartTest, ARefusedStartShowsTheFailureAndDoesNotPoll) {
  sim->SetCommandHandler([](const std::string& line) -> std::optional<std::string> {
    if (line.starts_with("[QRXQUICKSTART]START")) return "[??]QRXQUICKSTART\r\n";
    return std::nullopt;
  });
  const int result = RunStatus(1, 1, 1, [&](Status& dialog) {
    if (dialog.GetStatusText() != "Quick start failed!" || dialog.IsClosing()) return;
    EXPECT_FALSE(CloseEnabled(dialog));
    // No poll will follow: the polls run on a timer that only the receiver's acceptance starts.
    EXPECT_FALSE(dialog.KillTimer(Status::QUICKSTART_POLL_TIMER)) << "a refused start is polled";
    dialog.SendMessage(WM_COMMAND, Status::IDC_BTN_CANCEL, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_TRUE(sim->WaitReceived("[QRXQUICKSTART]CANCEL\r\n", kEventWaitMs));
  EXPECT_EQ(Polls(), 0);
  EXPECT_EQ(sim->Commands().back(), "[QRXQUICKSTART]CANCEL");
}

TEST_F(QuickStartTest, PositionsNearZeroAndSecondsRoundingToSixtyGoOutAsTheReceiverReadsThem) {
  struct Case {
    double lat, lon, height;
    const char* arguments;
  } cases[] = {
      {-0.5, -0.25, 12.25, "-0,30,0.000000,-0,15,0.000000,12.250000"},
      {0.5, 0.0, -3, "0,30,0.000000,0,0,0.000000,-3.000000"},
      {10.9999999999, -0.9999999999, 1, "11,0,0.000000,-1,0,0.000000,1.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunStatus(c.lat, c.lon, c.height, [&](Status& dialog) {
      if (!dialog.IsClosing() && dialog.GetLastStatus() != 0) dialog.SendMessage(WM_COMMAND, Status::IDC_BTN_CANCEL, 0);
    });
    // A case the receiver never got ends the test: the next would wait its whole time again.
    ASSERT_EQ(sim->Setup().QuickStartArguments(), c.arguments);
  }
}

TEST_F(QuickStartTest, TheEntryDialogReadsTheCurrentSolutionAndStartsFromTheControl) {
  CConfigureQRXQuickStartDlg entry(nullptr);
  entry.ShowWindow(SW_SHOW);
  CTVXLatLonControl& control = entry.LatLonControl();
  struct Case {
    const char* reported;
    double lat, lon, height;
    const char* arguments;
  } cases[] = {
      {"51,30,0.000000,-2,15,0.000000,45.500000", 51.5, -2.25, 45.5, "51,30,0.000000,-2,15,0.000000,45.500000"},
      {"-0,30,0.000000,0,15,36.000000,12.5", -0.5, 0.26, 12.5, "-0,30,0.000000,0,15,36.000000,12.500000"},
      {"0,0,18.000000,-0,0,36.000000,-7", 0.005, -0.01, -7, "0,0,18.000000,-0,0,36.000000,-7.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    sim->Setup().SetPosition(c.reported);
    control.SetLatitude(99);
    // What the last case's status dialog wrote (its cancel) has all reached the receiver first.
    ASSERT_TRUE(PumpAnswered(*sim));
    const std::size_t sent = sim->Received().size();
    entry.SendMessage(WM_COMMAND, CConfigureQRXQuickStartDlg::IDC_BTN_USE_CURRENT_SOLUTION, 0);
    ASSERT_TRUE(PumpUntil([&] { return sim->Received().size() >= sent + 15; })) << "nothing reached the receiver";
    EXPECT_EQ(sim->Received().substr(sent), "[SETPOSITION]\r\n");
    ASSERT_TRUE(PumpUntil([&] { return control.GetLatitude() != 90; })) << "the position never came back";
    EXPECT_NEAR(control.GetLatitude(), c.lat, 1e-8);
    EXPECT_NEAR(control.GetLongitude(), c.lon, 1e-8);
    EXPECT_NEAR(control.GetHeight(), c.height, 1e-8);
    // Start hands the control's position to the status dialog.
    RunScripted([&] { entry.SendMessage(WM_COMMAND, CConfigureQRXQuickStartDlg::IDC_BTN_START, 0); },
                [&](Status& dialog) {
                  if (!dialog.IsClosing() && dialog.GetLastStatus() != 0)
                    dialog.SendMessage(WM_COMMAND, Status::IDC_BTN_CANCEL, 0);
                });
    EXPECT_EQ(sim->Setup().QuickStartArguments(), c.arguments);
    EXPECT_TRUE(entry.IsWindowVisible());
  }
  EXPECT_EQ(boxes.Count(), 0u);
  // Without a link nothing runs. The last status dialog's cancel has reached the receiver first: on
  // its way still, it would be counted as something that ran.
  ASSERT_TRUE(PumpAnswered(*sim));
  manager->ClosePort(RECEIVER_PORT_INDEX);
  const std::size_t before = sim->Commands().size();
  entry.SendMessage(WM_COMMAND, CConfigureQRXQuickStartDlg::IDC_BTN_START, 0);
  EXPECT_EQ(boxes.Last().text, "Port is not open!");
  EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(sim->Commands().size(), before);
}
