// The Corvanta view's satellite list is the receiver's of now: through the real port dialog, the
// simulated receiver on a pseudo-terminal and the whole main frame, the list the receiver streams
// every ten seconds goes about three of its periods after the stream is switched off, whether or
// not the view's Refresh asked for it between two of its comings; a list only ever asked for
// stays while the link lives. The state clock is the test's; it moves a second per frame tick.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/Resource.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TestWindow.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "toolkit/DockingPane.h"
#include "toolkit/ReportControl.h"
#include "views/CorvantaSatellites.h"
#include "views/NewMessageViewCorvanta.h"

namespace {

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
};

}  // namespace

TEST_F(CorvantaListStreamTest, TheListGoesWithItsStreamWhateverRefreshAskedBetween) {
  struct Row {
    const char* what;
    bool streamed;  // the list comes unasked at seconds 0 and 10
    int refreshAt;  // the second of a Refresh; -1: none
    int shownFor;   // seconds after second 10 the list is still shown at least; 0: while the link lives
  };
  const Row rows[] = {
      {"streamed", true, -1, 29},
      {"streamed, with a Refresh between its first and second", true, 3, 29},
      {"only asked for", false, 3, 0},
  };
  const std::string list = CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {609, 143.5, 5, 0}});
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    sim->SetCommandHandler([&list](const std::string& line) -> std::optional<std::string> {
      if (line == "[OUTPUT]CVSATLIST1B,ONCE") return list;
      if (line == "[OUTPUT]CVSATLIST1B,OFF") return std::string("[OK]OUTPUT\r\n");
      if (line.starts_with("[OUTPUT]") || line.starts_with("[DEFINECVSAT]")) return std::string();
      return std::nullopt;
    });
    ASSERT_NO_FATAL_FAILURE(Connect(*sim));
    // What the link brings reaches this window once the views and the link watch have it: the
    // receiver sends, or answers what the console sends, that many bytes.
    TestWindow all;
    ASSERT_TRUE(manager->SubscribePort("ALL", all.Handle(), RECEIVER_PORT_INDEX));
    const auto comes = [&](const std::function<bool()>& send, std::size_t size) {
      const std::uint64_t received = manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX);
      const std::size_t copies = all.Count(WM_TVX_RX_PACKET);
      return send() && RunEventsUntil([&] {
               return manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX) >= received + size && all.Count(WM_TVX_RX_PACKET) > copies;
             }) && PumpPosted();
    };
    std::string shown;
    for (int second = 0; second <= 75; ++second) {
      // The status comes every second: the link lives.
      std::string bytes = CSimCorvanta::BuildStatus(402, 40.0f);
      if (row.streamed && (second == 0 || second == 10)) bytes = list + bytes;
      ASSERT_TRUE(comes(
          [&] {
            sim->Send(bytes);
            return true;
          },
          bytes.size()));
      if (second == row.refreshAt) {
        CDockingPane* pane = View().GetPaneManager().FindPane(CNewMessageViewCorvanta::IDP_CORVANTA);
        ASSERT_TRUE(comes([&] { return pane && pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH); }, list.size()));
      }
      // The stream is switched off after its second coming, as from the Input Terminal.
      if (second == 12) {
        ASSERT_TRUE(comes([&] { return manager->SendCommand("[OUTPUT]CVSATLIST1B,OFF\r\n", NULL_HWND, RECEIVER_PORT_INDEX); },
                          std::string("[OK]OUTPUT\r\n").size()));
      }
      Tick();
      shown += ListShown() ? '1' : '0';
    }
    // Shown from its first coming; gone about three periods after its last (a second either way of
    // the end is the clock's), or never while the link lives.
    const std::size_t first = row.streamed ? 0 : static_cast<std::size_t>(row.refreshAt);
    const std::size_t end = row.shownFor > 0 ? static_cast<std::size_t>(10 + row.shownFor) : shown.size() - 1;
    EXPECT_EQ(shown.substr(first, end + 1 - first), std::string(end + 1 - first, '1')) << shown;
    if (row.shownFor > 0) {
      EXPECT_EQ(shown.substr(end + 3), std::string(shown.size() - end - 3, '0')) << shown;
    }
    Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
    ASSERT_TRUE(RunEventsUntil([&] { return !manager->IsPortOpen(RECEIVER_PORT_INDEX); }));
  }
}
