// The frame's mode, fixed by its constructor: the RTK wizard mode adds the serial-only port dialog
// and the two RTK views, the advanced mode has none of them.

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortRtkWizardDlg.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "views/base/MessageViewBase.h"
#include "views/NewMessageViewRTK.h"
#include "views/NewMessageViewWizard.h"

namespace {

class WizardModeFrameTest : public MainFrameFixture {
 protected:
  void Build(int mode) { BuildFrame(mode); }
};

}  // namespace

TEST_F(WizardModeFrameTest, TheWizardModeAddsItsPortDialogAndViews) {
  Build(FRAME_MODE_RTK_WIZARD);
  EXPECT_EQ(frame->GetMode(), FRAME_MODE_RTK_WIZARD);
  EXPECT_EQ(GetMainFrameServices()->GetMode(), FRAME_MODE_RTK_WIZARD);

  // The port dialog is the wizard's, and the frame's connection commands reach it.
  CDockBarTools& strip = frame->GetDockBarTools();
  CConfigureCOMPortRtkWizardDlg* port = strip.GetWizardPortDialog();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(strip.GetPortDialog(), port);
  EXPECT_EQ(port->GetTemplateId(), 244u);
  EXPECT_FALSE(port->IsWindowVisible());
  frame->SendCommand(ID_TOOLBAR_CONNECTIONS);
  EXPECT_TRUE(port->IsWindowVisible());
  frame->SetConnectionBaudRate(9600);
  EXPECT_EQ(port->GetBaudRate(), 9600);

  // The two views are registered under their string ids, with the tab titles of their strings;
  // both tabs are open from the start, the wizard's in front.
  auto* rtk = dynamic_cast<CNewMessageViewRTK*>(frame->FindView(IDS_VIEW_RTK));
  ASSERT_NE(rtk, nullptr);
  EXPECT_EQ(rtk->GetViewId(), IDS_VIEW_RTK);
  EXPECT_EQ(rtk->GetTitle(), "RTK");
  EXPECT_TRUE(rtk->IsActive());
  auto* wizard = dynamic_cast<CNewMessageViewWizard*>(frame->FindView(IDS_VIEW_WIZARD));
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->GetViewId(), IDS_VIEW_WIZARD);
  EXPECT_EQ(wizard->GetTitle(), "Wizard");
  EXPECT_TRUE(wizard->IsActive());
  EXPECT_EQ(frame->GetMainView().GetMessageTab().GetSelectedView(), wizard);
  ASSERT_NE(wizard->GetProfileDialog(), nullptr);
  EXPECT_FALSE(wizard->GetProfileDialog()->IsWindowVisible());
  frame->CloseAllViews();
  EXPECT_FALSE(rtk->IsActive());
  frame->ShowView(IDS_VIEW_RTK);
  EXPECT_TRUE(rtk->IsActive());
  EXPECT_EQ(frame->GetMainView().GetMessageTab().GetSelectedView(), rtk);
}

TEST_F(WizardModeFrameTest, TheAdvancedModeHasNoneOfThem) {
  Build(FRAME_MODE_ADVANCED);
  EXPECT_EQ(frame->GetMode(), FRAME_MODE_ADVANCED);
  EXPECT_EQ(frame->GetDockBarTools().GetWizardPortDialog(), nullptr);
  ASSERT_NE(frame->GetDockBarTools().GetPortDialog(), nullptr);
  EXPECT_EQ(frame->GetDockBarTools().GetPortDialog()->GetTemplateId(), 243u);
  EXPECT_EQ(frame->FindView(IDS_VIEW_RTK), nullptr);
  EXPECT_EQ(frame->FindView(IDS_VIEW_WIZARD), nullptr);
  for (const auto& view : frame->GetViews()) {
    EXPECT_NE(view->GetViewId(), IDS_VIEW_RTK);
    EXPECT_NE(view->GetViewId(), IDS_VIEW_WIZARD);
  }
}
