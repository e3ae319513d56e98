#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "app/ReceiverLink.h"
#include "tests/common/TestMachine.h"
#include "tests/toolkit/FreshApplication.h"
#include "tests/toolkit/TestDesktopFont.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program without the test environment; never reach for a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SetAsideTheDesktopsLook();
  QApplication application(argc, argv);
  SetAsideTheUsersLanguage();
  UseTestDesktopFont();
  toolkit::Initialize();
  // As the program's start-up does, before any port opens.
  RegisterReceiverDevices();
  testing::UnitTest::GetInstance()->listeners().Append(new CFreshApplication);
  const int result = RUN_ALL_TESTS();
  ShutDownConnectionManager();
  return result;
}
