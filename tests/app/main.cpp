#include <gtest/gtest.h>

#include <QApplication>

#include "app/ZelviorApp.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  CZelviorApp::PrepareProcess();
  return RUN_ALL_TESTS();
}
