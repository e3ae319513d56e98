// An operator's whole session through the real window, the main window grabbed at each step for
// the eye (session_*.png): connected, every view in front in turn, every tool dialog opened and
// closed, every Refresh, Disconnect and Connect, the link pulled and back. Between the endings
// everything stays shown; after them everything comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "tests/app/LiveValuesFixture.h"
#include "tests/common/Screenshot.h"
#include "views/base/MessageTab.h"

namespace live_values {

class OperatorSessionTest : public LiveValuesFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowEveryView(FRAME_MODE_ADVANCED)); }

  void Shot(const std::string& step) {
    ASSERT_TRUE(PumpPosted());
    ++m_nShot;
    std::string name = "session_" + std::to_string(m_nShot / 10) + std::to_string(m_nShot % 10) + "_" + step + ".png";
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; }, '_');
    SaveScreenshot(frame->GetWidget()->grab(), name.c_str());
  }

  int m_nShot = 0;
};

TEST_F(OperatorSessionTest, AWholeSessionShowsTheReceiverThroughout) {
  auto sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowLive(*sim, m_nNext, true));
  m_nNext += 3;
  Shot("connected");
  CMessageTab& tab = frame->GetMainView().GetMessageTab();
  for (const auto& view : frame->GetViews()) {
    tab.SetCurSel(tab.FindItem(view.get()));
    ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
    Shot("view_" + view->GetTitle().toStdString());
  }
  tab.SetCurSel(tab.FindItem(frame->FindView(IDS_VIEW_DASHBOARD)));
  for (const CatalogueRow& row : frame->GetCatalogue()) {
    if (row.IsView() || !row.InMode(frame->GetMode())) continue;
    frame->ShowToolDialog(row.id);
    CConfigureBaseDlg* dialog = frame->FindToolDialog(row.id);
    ASSERT_NE(dialog, nullptr) << row.id;
    SCOPED_TRACE(dialog->GetWindowText().toStdString());
    Shot("open_" + dialog->GetWindowText().toStdString());
    Click(*dialog, IDC_BTN_CLOSE);
    ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
    if (HasFailure()) return;
  }
  Shot("dialogs_closed");
  ASSERT_NO_FATAL_FAILURE(PressRefreshes());
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("refreshed");
  Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpPosted());
  ExpectNoneCurrent();
  Shot("disconnected");
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("connected_again");
  sim->Unplug();
  ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected(); })) << ControlPane().toStdString();
  ExpectNoneCurrent();
  Shot("link_pulled");
  sim = StartReceiver();
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(NextSecond(*sim));
  Shot("link_back");
}

}  // namespace live_values
