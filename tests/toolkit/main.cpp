// The toolkit's tests need one QApplication for the whole program; they run offscreen.
#include "toolkit/Toolkit.h"

#include "tests/toolkit/FreshApplication.h"

#include <QApplication>

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  // The system's own words in a message (a file's "No such file or directory") follow the user's
  // language; the tests compare them in English, whatever the machine speaks.
  std::setlocale(LC_MESSAGES, "C");
  toolkit::Initialize();
  ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshApplication);
  return RUN_ALL_TESTS();
}
