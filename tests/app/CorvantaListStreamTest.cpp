// The Corvanta view's satellite list is the receiver's of now: through the real port dialog, the
// whole simulated receiver on a pseudo-terminal and the whole main frame, the list the receiver
// streams every ten seconds goes about three of those periods after its last coming once
// "[OUTPUT]CVSATLIST1B,OFF" switched its stream off, whether the stream was switched off before
// its second coming showed its period or after, and whether or not the view's Refresh asked for
// it between; switched on again and off after one more coming, it goes as long after that one (the
// time it was off is no period of it); a list the receiver sends only when asked stays while the
// link lives. The receiver
// sends what its own clock sends at each second of GPS time, a second per frame tick of the test's
// state clock, so the test takes a fraction of the time it watches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "io/TVXVeviROPacket.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TestWindow.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/DockingPane.h"
#include "toolkit/ReportControl.h"
#include "views/CorvantaSatellites.h"
#include "views/NewMessageViewCorvanta.h"

namespace {

// A whole ten seconds of GPS time: the receiver's list goes out at the first second watched.
constexpr std::uint16_t kWeek = 2345;
constexpr std::uint32_t kFirstTowMs = 302400000;

class CorvantaListStreamTest : public ReceiverLinkFixture {
 protected:
  void SetUp() override {
    BuildShownFrame();
    frame->ShowView(IDS_VIEW_CORVANTA);
  }

  CNewMessageViewCorvanta& View() { return dynamic_cast<CNewMessageViewCorvanta&>(*frame->FindView(IDS_VIEW_CORVANTA)); }

  // The report shows the receiver's satellite 402 as a listed one.
  bool ListShown() {
    CXTPReportControl& report = View().GetPaneLocation().GetReport();
    for (int row = 0; row < report.GetRecordCount(); ++row) {
      const auto* record = dynamic_cast<const CCorvantaSatRecord*>(report.GetRecord(row));
      if (record && record->GetKind() == CCorvantaSatRecord::Kind::Listed && record->GetSatId() == 402) return true;
    }
    return false;
  }

  // The receiver messages in bytes the receiver sends.
  static std::size_t Frames(const std::string& bytes) {
    CTVXVeviROKivoStreamProc framer;
    framer.Feed(bytes.data(), bytes.size());
    std::size_t frames = 0;
    for (CTVXVeviROPacket packet; framer.HasPacket(); ++frames) framer.PopPacket(packet);
    return frames;
  }
};

}  // namespace

TEST_F(CorvantaListStreamTest, TheListGoesWithItsStreamInEveryOrder) {
  struct Row {
    const char* what;
    int offAt;       // the second after whose output the stream is switched off; -1: before any
    int refreshAt;   // the second after whose output the pane's Refresh is pressed; -1: none
    int onAt;        // the second after whose output it is switched on again, every ten seconds; -1: never
    int offAgainAt;  // the second after whose output it is switched off again; -1: never
    std::vector<int> lists;  // the seconds the list comes; its stream's own comings are at 0, 10, ...
  };
  const Row rows[] = {
      {"switched off 3 s after its first coming", 3, -1, -1, -1, {0}},
      {"Refresh before its second coming, then switched off", 5, 3, -1, -1, {0, 3}},
      {"switched off after its second coming", 12, -1, -1, -1, {0, 10}},
      {"Refresh between its first and second coming, switched off after the second", 12, 3, -1, -1, {0, 3, 10}},
      {"only asked for: switched off before it ever came", -1, 3, -1, -1, {3}},
      {"switched off 3 s after its first coming, on 40 s later, off 3 s after its next", 3, -1, 43, 53, {0, 50}},
      {"switched off 3 s after its first coming, on 100 s later, off 3 s after its next", 3, -1, 103, 113, {0, 110}},
      {"switched off after its second coming and on again before it went", 12, -1, 15, 33, {0, 10, 20, 30}},
  };
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The receiver's clock sends nothing by itself: the test takes its output second by second.
    SSimWholeReceiverOptions options;
    options.without = {"stream", "nmea", "loaders", "profiles"};
    CSimWholeReceiver whole(options);
    CSimReceiver& sim = whole.Receiver();
    ASSERT_NO_FATAL_FAILURE(Connect(sim));
    // What the receiver sends reaches the views and the link watch before this window has its
    // last message (the dispatch posts the views' copies first): the receiver sends, or answers
    // what the console sends, that many messages of that many bytes.
    TestWindow all;
    ASSERT_TRUE(manager->SubscribePort("ALL", all.Handle(), RECEIVER_PORT_INDEX));
    const auto comes = [&](const std::function<bool()>& send, std::size_t frames, std::size_t size) {
      const std::uint64_t received = manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX);
      const std::size_t copies = all.Count(WM_TVX_RX_PACKET);
      return send() && RunEventsUntil([&] {
               return manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX) >= received + size &&
                      all.Count(WM_TVX_RX_PACKET) >= copies + frames;
             }) && PumpPosted();
    };
    // As from the Input Terminal.
    const std::string ok = "[OK]OUTPUT\r\n";
    const auto switchOff = [&] {
      return comes([&] { return manager->SendCommand("[OUTPUT]CVSATLIST1B,OFF\r\n", NULL_HWND, RECEIVER_PORT_INDEX); },
                   1, ok.size());
    };
    const auto switchOn = [&] {
      return comes(
          [&] { return manager->SendCommand("[OUTPUT]CVSATLIST1B,ONTIME,10\r\n", NULL_HWND, RECEIVER_PORT_INDEX); }, 1,
          ok.size());
    };
    if (row.offAt < 0) {
      ASSERT_TRUE(switchOff());
    }
    const int lastList = *std::max_element(row.lists.begin(), row.lists.end());
    const int lastSecond = std::max(60, lastList + 40);
    std::string shown;
    for (int second = 0; second <= lastSecond; ++second) {
      std::string bytes;
      for (std::uint32_t stepMs = 0; stepMs < 1000; stepMs += 100)
        bytes += whole.Unasked(kWeek, kFirstTowMs + static_cast<std::uint32_t>(second) * 1000 + stepMs);
      ASSERT_TRUE(comes(
          [&] {
            sim.Send(bytes);
            return true;
          },
          Frames(bytes), bytes.size()))
          << second;
      if (second == row.refreshAt) {
        // The definition, the status and the list.
        CDockingPane* pane = View().GetPaneManager().FindPane(CNewMessageViewCorvanta::IDP_CORVANTA);
        ASSERT_TRUE(comes([&] { return pane && pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH); }, 3, 0));
      }
      if (second == row.offAt || second == row.offAgainAt) {
        ASSERT_TRUE(switchOff());
      }
      if (second == row.onAt) {
        ASSERT_TRUE(switchOn());
      }
      Tick();
      shown += ListShown() ? '1' : '0';
    }
    // Shown from each coming until about three periods after it (a second either way of the end is
    // the clock's), gone after until the next, or while the link lives when it came only as an
    // answer.
    const std::size_t first = static_cast<std::size_t>(row.lists.front());
    if (row.offAt < 0) {
      EXPECT_EQ(shown.substr(first), std::string(shown.size() - first, '1')) << shown;
    } else {
      std::string expected;
      for (int second = 0; second <= lastSecond; ++second) {
        int last = -1;
        for (const int list : row.lists)
          if (list <= second) last = list;
        expected += last < 0 ? shown[static_cast<std::size_t>(second)] : second - last <= 29 ? '1' : second - last >= 32 ? '0' : shown[static_cast<std::size_t>(second)];
      }
      EXPECT_EQ(shown, expected);
    }
    Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
    ASSERT_TRUE(RunEventsUntil([&] { return !manager->IsPortOpen(RECEIVER_PORT_INDEX); }));
  }
}
