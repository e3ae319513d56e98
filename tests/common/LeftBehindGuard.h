#pragma once
// A test that leaves a window, a running timer or a changed environment variable behind changes
// the tests after it when the program runs whole, as a maintainer runs it (CTest runs each test
// alone and never sees it): a later test finds a window it did not make, a tick it did not ask
// for, a setting it did not choose. Such a test fails, with what it left named, and what it left
// is taken away, so that the tests after it start clean.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Window.h"
#include "toolkit/Wnd.h"

class CLeftBehindGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    m_environment = Environment();
    m_windowTimerBefore = NextTimerDueMs() >= 0;
    m_timedBefore = TimedObjects();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    // Qt's one tool tip window is the application's, not the test's; what the test deleted late
    // is gone once the deletions it asked for are done.
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CheckWindows();
    CheckTimers();
    CheckEnvironment();
  }

 private:
  static std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    return variables;
  }

  // The objects of the application (its children and its loop's) that have timers running.
  static std::set<QObject*> TimedObjects() {
    std::set<QObject*> timed;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::vector<QObject*> owners = {qApp};
    if (dispatcher) owners.push_back(dispatcher);
    for (QObject* owner : owners) {
      for (QObject* child : owner->children()) {
        // A single shot's timer lives until it fires, and then does nothing where its receiver
        // is gone (every window shown leaves one for 50 ms). Qt does not tell such a one from one
        // that would still act, so single shots are not counted.
        if (child->inherits("QSingleShotTimer")) continue;
        if (dispatcher && !dispatcher->registeredTimers(child).isEmpty()) timed.insert(child);
      }
    }
    return timed;
  }

  static std::string Name(const QObject* object) {
    std::string name = object->metaObject()->className();
    if (!object->objectName().isEmpty()) name += " \"" + object->objectName().toStdString() + "\"";
    return name;
  }

  // Named by the windows nothing else holds: the dialogs of a window left go with it.
  void CheckWindows() {
    std::vector<QPointer<QWidget>> left;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!window->parentWidget()) left.emplace_back(window);
    for (const QPointer<QWidget>& window : left) {
      if (!window) continue;
      ADD_FAILURE() << "the test left the window \"" << window->windowTitle().toStdString() << "\" (" << Name(window) << ", "
                    << (window->isVisible() ? "shown" : "hidden") << ") behind";
      // Destroyed as its owner would destroy it; a window of none is deleted.
      CWnd* owner = CWnd::FromWidget(window);
      if (owner && owner->IsWindow()) owner->DestroyWindow();
      if (window) {
        window->hide();
        window->deleteLater();
      }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void CheckTimers() {
    // A window's timer stops when the window is destroyed: one still due belongs to a window the
    // test left (its handle has no widget to be found by).
    if (!m_windowTimerBefore && NextTimerDueMs() >= 0)
      ADD_FAILURE() << "the test left a window timer running (due in " << NextTimerDueMs() << " ms): a window it made was never destroyed";
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (QObject* object : TimedObjects()) {
      if (m_timedBefore.count(object)) continue;
      ADD_FAILURE() << "the test left a timer of the application's " << Name(object) << " running (every "
                    << dispatcher->registeredTimers(object).front().interval << " ms)";
      if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
      else dispatcher->unregisterTimers(object);
    }
  }

  void CheckEnvironment() {
    const auto now = Environment();
    std::set<std::string> names;
    for (const auto& [name, value] : m_environment) names.insert(name);
    for (const auto& [name, value] : now) names.insert(name);
    for (const std::string& name : names) {
      const auto before = m_environment.find(name);
      const auto after = now.find(name);
      const bool had = before != m_environment.end(), has = after != now.end();
      if (had && has && before->second == after->second) continue;
      ADD_FAILURE() << "the test left the environment variable " << name << " "
                    << (!had ? "set to \"" + after->second + "\""
                             : !has ? "unset (it was \"" + before->second + "\")"
                                    : "\"" + after->second + "\" (it was \"" + before->second + "\")");
      if (had) setenv(name.c_str(), before->second.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::string> m_environment;
  bool m_windowTimerBefore = false;
  std::set<QObject*> m_timedBefore;
};
