// The splash stands centred over the frame, also once the frame has been moved and sized after
// the splash appeared (as a window manager places and sizes it).
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ScriptedMessageBoxes.h"

TEST(Splash, StaysCentredOverTheFrameAsTheFrameMovesAndGrows) {
  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  theApp.SetRegistryKey(SETTINGS_APP_KEY);
  auto frame = std::make_unique<CMainFrame>();
  theApp.m_pMainWnd = frame.get();
  ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
  frame->ShowWindow(SW_SHOW);
  QWidget* splash = frame->GetSplash().GetWidget();
  ASSERT_TRUE(frame->GetSplash().IsWindowVisible());
  const auto centred = [&] {
    return (splash->frameGeometry().center() - frame->GetWidget()->frameGeometry().center()).manhattanLength() <= 2;
  };
  frame->GetWidget()->setGeometry(300, 150, 1300, 900);
  EXPECT_TRUE(RunEventsUntil(centred)) << splash->frameGeometry().center().x() << "," << splash->frameGeometry().center().y();
  frame->GetWidget()->move(40, 60);
  EXPECT_TRUE(RunEventsUntil(centred)) << splash->frameGeometry().center().x() << "," << splash->frameGeometry().center().y();
  frame.reset();
  theApp.m_pMainWnd = nullptr;
  EndAsTheProgramEnds();
}
