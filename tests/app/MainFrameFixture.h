#pragma once
// The main frame built as the program builds it, for the tests that drive the whole window: its
// settings live in a folder of the test's own and its message boxes are answered by script, and
// it is taken down before either of them, and the program's life with it (EndAsTheProgramEnds).

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ScriptedMessageBoxes.h"

class MainFrameFixture : public ::testing::Test {
 protected:
  // Builds the frame from the constructor's arguments (the catalogue's rows, the mode).
  template <typename... Args>
  void BuildFrame(Args&&... args) {
    theApp.SetRegistryKey(SETTINGS_APP_KEY);
    frame = std::make_unique<CMainFrame>(std::forward<Args>(args)...);
    theApp.m_pMainWnd = frame.get();
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
  }

  void TearDown() override {
    frame.reset();
    theApp.m_pMainWnd = nullptr;
    EndAsTheProgramEnds();
  }

  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<CMainFrame> frame;
};
