// The toolkit's tests need one QApplication for the whole program; they run offscreen.
#include "toolkit/Toolkit.h"

#include "tests/common/TestMachine.h"
#include "tests/toolkit/FreshApplication.h"
#include "tests/toolkit/TestDesktopFont.h"

#include <QApplication>

#include <clocale>
#include <gtest/gtest.h>

// Runs the toolkit's tests after setting up the environment, QApplication, locale, language, font
// and toolkit, in that order.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  SetAsideTheDesktopsLook();
  QApplication app(argc, argv);
  // On Unix QApplication adopts the user's locale, so set any earlier this could be undone and
  // decimal commas return.
  std::setlocale(LC_NUMERIC, "C");
  SetAsideTheUsersLanguage();
  UseTestDesktopFont();
  toolkit::Initialize();
  ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshApplication);
  return RUN_ALL_TESTS();
}
