// The main of the dialogs' and views' tests: one QApplication and the toolkit, offscreen. The
// first dialog or view to subscribe brings the connection manager into being, so it is torn down
// at the end.
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>

#include "io/TVXVeviROConfigurator.h"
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
  std::setlocale(LC_NUMERIC, "C");
  SetAsideTheUsersLanguage();
  UseTestDesktopFont();
  toolkit::Initialize();
  testing::UnitTest::GetInstance()->listeners().Append(new CFreshApplication);
  const int result = RUN_ALL_TESTS();
  CTVXVeviROConfigurator::DestroyInstance();
  return result;
}
