// The one main() of the test programs with windows (the toolkit's, the controls', the dialogs',
// the views', the loaders' dialogs' and the application's): one QApplication for the whole
// program, offscreen, on a machine whose look, language and font are set aside as TestMachine.h
// and TestDesktopFont.h tell, numbers read and written as the program's start-up has them. The
// first window to subscribe to the connection manager brings it into being, so it is torn down at
// the end. Each test starts on the application as it was before the first (FreshApplication.h); a
// modal window left unanswered fails its test instead of holding it (UnansweredModal.h), and so
// does a window, a timer or an environment variable a test leaves behind (LeftBehindGuard.h).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "io/TVXVeviROConfigurator.h"
#include "platform/Numbers.h"
#include "tests/common/FreshApplication.h"
#include "tests/common/LeftBehindGuard.h"
#include "tests/common/TestDesktopFont.h"
#include "tests/common/TestMachine.h"
#include "tests/common/UnansweredModal.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program without the test environment; never reach for a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SetAsideTheDesktopsLook();
  QApplication application(argc, argv);
  ForceClassicNumericLocale();
  SetAsideTheUsersLanguage();
  UseTestDesktopFont();
  toolkit::Initialize();
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new CFreshApplication);
  listeners.Append(new CUnansweredModalGuard);
  listeners.Append(new CLeftBehindGuard);
  const int result = RUN_ALL_TESTS();
  CTVXVeviROConfigurator::DestroyInstance();
  return result;
}
