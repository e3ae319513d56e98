// Whoever asks the receiver for a message it streams, the answer is no coming of the stream: it
// teaches no period, so no value the views show goes before its time, nor stays past it. Each way a
// request leaves the program (a view's Refresh, the RTK Radio Config pane's Retrieve, a line typed
// in the input terminal, a script file run there, a tool dialog) x a receiver that streams the
// message and one that sends it only when asked, in the whole frame of the RTK wizard mode (which
// has every view) against the simulated receiver. The satellite list is slow: asked for only, it
// stays shown while the receiver is heard. The RTK radio's status is of the epochs: asked for only,
// each answer is shown for three seconds, as any message heard once.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "app/TerminalWnd.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "tests/app/LiveValuesFixture.h"
#include "views/NewMessageViewRTK.h"

namespace live_values {

enum class Way { ViewRefresh, RtkPane, Terminal, ScriptFile, Dialog };
enum class Receiver { Streams, AsksOnly };

struct RequestCase {
  const char* name;
  Way way;
  Receiver receiver;
};
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

// What the two messages bring to the views: the satellite list, and the radio's status.
const Kinds kListKinds = {"listed", "correction satellite", "Sat. ID", "map", "coverage map"};
const Kinds kRadioKinds = {"radio", "mode", "channel", "network"};

class RequestWaysTest : public LiveValuesFixture, public ::testing::WithParamInterface<RequestCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShowEveryView(FRAME_MODE_RTK_WIZARD));
    const bool streams = GetParam().receiver == Receiver::Streams;
    // The list comes every ten seconds or only when asked; the radio's status, when it is the
    // message asked for, every ten seconds too (at any faster pace three periods are less than
    // the three seconds a message is current at least) or only when asked.
    if (IsRadio()) m_nParts = streams ? SLOW_RADIO : NO_RADIO;
    else m_nParts = streams ? EVERYTHING : NO_LIST;
  }

  // The Radio Config pane asks only for the radio's status; every other way asks for the list.
  bool IsRadio() const { return GetParam().way == Way::RtkPane; }
  std::string Request() const { return IsRadio() ? "[OUTPUT]RTKRADIOSTATUS1B,ONCE" : "[OUTPUT]CVSATLIST1B,ONCE"; }

  // The way of the case asks for the message, and the receiver has answered before its next second.
  void Ask(CSimReceiver& sim) {
    const auto asked = [&] {
      const std::vector<std::string> commands = sim.Commands();
      return std::count(commands.begin(), commands.end(), Request());
    };
    const auto before = asked();
    CTerminalWnd& terminal = frame->GetTerminalWnd();
    switch (GetParam().way) {
      case Way::ViewRefresh: {
        CDockingPane* pane = ViewRows().at(IDS_VIEW_CORVANTA).refresh(*frame->FindView(IDS_VIEW_CORVANTA));
        ASSERT_TRUE(pane && pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
        break;
      }
      case Way::RtkPane:
        Click(dynamic_cast<CNewMessageViewRTK&>(*frame->FindView(IDS_VIEW_RTK)).GetRadioConfig(), CRTKPaneConfig::IDC_BTN_RETRIEVE);
        break;
      case Way::Terminal:
        terminal.GetCommandEdit().SetWindowText(QString::fromStdString(Request()));
        terminal.OnSend();
        break;
      case Way::ScriptFile:
        ASSERT_TRUE(terminal.RunScriptFile(QString::fromStdString(m_dir.WriteFile("ask.txt", Request() + "\n").string())));
        ASSERT_TRUE(RunEventsUntil([&] { return !terminal.IsScriptRunning(); }));
        break;
      case Way::Dialog: {
        frame->ShowToolDialog(IDS_TOOL_SIMULATION);
        CConfigureBaseDlg& dialog = *frame->FindToolDialog(IDS_TOOL_SIMULATION);
        ASSERT_TRUE(dialog.SendCommand(QString::fromStdString(Request() + "\r\n")));
        Click(dialog, IDC_BTN_CLOSE);
        break;
      }
    }
    ASSERT_TRUE(RunEventsUntil([&] { return asked() > before; })) << "the request never reached the receiver";
    ASSERT_TRUE(sim.WaitAnswered(sim.Received().size(), kEventWaitMs)) << "the receiver never answered";
  }
};

TEST_P(RequestWaysTest, AnAnswerTeachesNoPeriod) {
  auto sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  // Heard long enough for a streamed message's period (ten seconds) to be known.
  while (m_nNext <= 30) ASSERT_NO_FATAL_FAILURE(PassSecond(*sim));
  const Kinds& asked = IsRadio() ? kRadioKinds : kListKinds;
  const bool streams = GetParam().receiver == Receiver::Streams;
  ExpectShownNow(streams ? LiveKinds(false) : LiveKindsBut(asked));
  if (streams) {
    // Asked for a second after it came: shown until it comes again and after.
    ASSERT_NO_FATAL_FAILURE(Ask(*sim));
    for (int second = 1; second <= 11 && !HasFailure(); ++second) {
      SCOPED_TRACE(std::to_string(second) + " s after the request");
      ASSERT_NO_FATAL_FAILURE(PassSecond(*sim));
      ExpectShownNow(LiveKinds(false));
    }
    return;
  }
  // Asked for twice, two seconds apart.
  ASSERT_NO_FATAL_FAILURE(Ask(*sim));
  for (int second = 0; second < 2; ++second) ASSERT_NO_FATAL_FAILURE(PassSecond(*sim));
  ASSERT_NO_FATAL_FAILURE(Ask(*sim));
  for (int second = 1; second <= 10 && !HasFailure(); ++second) {
    SCOPED_TRACE(std::to_string(second) + " s after the second answer");
    ASSERT_NO_FATAL_FAILURE(PassSecond(*sim));
    if (!IsRadio() || second == 1) {
      ExpectShownNow(LiveKinds(false));
    } else if (second >= 5) {
      // An answer of the epochs heard once: gone after three seconds, and everything else shown.
      ExpectNoneCurrent({}, kRadioKinds);
      ExpectShownNow(LiveKindsBut(kRadioKinds));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RequestWaysTest,
    testing::Values(RequestCase{"RefreshOnAStreamingReceiver", Way::ViewRefresh, Receiver::Streams},
                    RequestCase{"RefreshOnAReceiverAsked", Way::ViewRefresh, Receiver::AsksOnly},
                    RequestCase{"RtkPaneOnAStreamingReceiver", Way::RtkPane, Receiver::Streams},
                    RequestCase{"RtkPaneOnAReceiverAsked", Way::RtkPane, Receiver::AsksOnly},
                    RequestCase{"TerminalOnAStreamingReceiver", Way::Terminal, Receiver::Streams},
                    RequestCase{"TerminalOnAReceiverAsked", Way::Terminal, Receiver::AsksOnly},
                    RequestCase{"ScriptFileOnAStreamingReceiver", Way::ScriptFile, Receiver::Streams},
                    RequestCase{"ScriptFileOnAReceiverAsked", Way::ScriptFile, Receiver::AsksOnly},
                    RequestCase{"DialogOnAStreamingReceiver", Way::Dialog, Receiver::Streams},
                    RequestCase{"DialogOnAReceiverAsked", Way::Dialog, Receiver::AsksOnly}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

}  // namespace live_values
