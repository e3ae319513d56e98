#pragma once
// Closing the main frame ends the application, as closing the program does: Qt then starts no
// event loop (each returns at once) until the application's exec() begins anew. In a test program
// one test may close a frame and the next wait on Qt's loop, which would then spin without end:
// each test starts with the application running again.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

class CFreshApplication : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    if (probe.exec() != -1) return;
    // The application's own loop clears the ended state as it begins and as it ends; it is ended
    // again as soon as it runs.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
};
