#pragma once
// A test that leaves a window, a running timer, a changed environment variable or a changed
// program-wide state behind changes the tests after it when the program runs whole, as a
// maintainer runs it (CTest runs each test alone and never sees it): a later test finds a window it
// did not make, a tick it did not ask for, a setting it did not choose, a link it did not open.
// Such a test fails, with what it left named, and what it left is taken away, so that the tests
// after it start clean.
//
// The program-wide states are what lives as long as the program does, whichever window made it:
// the connection manager (its open devices, the windows that listen to it, its link watch), what
// the settings store has still to tell the user, and what a test program adds
// (ProgramWideStates(), e.g. the connection settings read once). Each ends a test as it began, as
// a new program has it; a test that closes a main frame ends the program's life as the program's
// own end does (the connection manager destroyed, the settings read anew by the next program).
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "io/TVXVeviROConfigurator.h"
#include "platform/SettingsStore.h"
#include "platform/Window.h"
#include "toolkit/Wnd.h"

// A state that lives as long as the program: `describe` says how it differs from what a new
// program has, a fact a clause ("the port slot 3 open"), the clauses joined by "; " (empty: as
// new); `cure` tells a test that left it changed what to do; `reset` makes it as new again.
struct SProgramWideState {
  std::string name;
  std::function<std::string()> describe;
  std::string cure;
  std::function<void()> reset;
};

// The connection manager as it differs from a new program's (none made yet counts as new).
inline std::string ConnectionManagerState() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetExistingInstance();
  if (!manager) return "";
  std::vector<std::string> facts;
  for (int slot = 0; slot < VEVIRO_PORT_SLOTS; ++slot) {
    if (manager->IsPortOpen(slot)) facts.push_back("the port slot " + std::to_string(slot) + " open");
    if (manager->IsStreamOpen(slot)) facts.push_back("the log stream slot " + std::to_string(slot) + " open");
  }
  if (manager->IsFileDeviceOpen()) facts.emplace_back("a playback open");
  if (manager->IsEthernetOpen()) facts.emplace_back("the Ethernet link open");
  if (manager->IsBluetoothLink()) facts.emplace_back("the receiver port taken for a Bluetooth link");
  // A window destroyed hears nothing more (a handle is never given twice); one alive still hears.
  std::size_t listening = 0;
  for (const HWND window : manager->GetListeners()) listening += IsWindow(window) ? 1 : 0;
  if (listening > 0) facts.push_back(std::to_string(listening) + " window(s) listening to it");
  const CLinkWatch& watch = manager->GetLinkWatch();
  if (watch.LinksLost() > 0) facts.push_back("its link watch counting " + std::to_string(watch.LinksLost()) + " lost link(s)");
  if (watch.IsLinkGone()) facts.emplace_back("its link watch holding the receiver's link gone");
  if (watch.LastGapSeconds() >= 0) facts.push_back("its link watch keeping a gap of " + std::to_string(watch.LastGapSeconds()) + " s");
  std::string text;
  for (const std::string& fact : facts) text += (text.empty() ? "" : "; ") + fact;
  return text;
}

// What the settings store still has to tell the user, which the next main frame shows in a box.
inline std::string SettingsTroubleState() {
  const std::string trouble = CSettingsStore::PendingTrouble();
  return trouble.empty() ? "" : "holding \"" + trouble + "\" untold";
}

// The program-wide states of this test program: the connection manager's, and those the program
// adds before its main() runs (a namespace-scope `const bool added = AddProgramWideState(...)`).
inline std::vector<SProgramWideState>& ProgramWideStates() {
  static std::vector<SProgramWideState> states{
      {"the connection manager", ConnectionManagerState,
       "A test closes what it opened and lets go of what it listened with; one that lost a link, or closed a main frame, "
       "ends as the program ends (CTVXVeviROConfigurator::DestroyInstance())",
       [] { CTVXVeviROConfigurator::DestroyInstance(); }},
      {"the settings store's trouble", SettingsTroubleState,
       "A test that damages a settings file or makes a save fail takes what the store has to tell the user "
       "(CSettingsStore::TakeTrouble()) and checks it; left, the next main frame shows it in a box",
       [] { CSettingsStore::TakeTrouble(); }}};
  return states;
}
inline bool AddProgramWideState(SProgramWideState state) {
  ProgramWideStates().push_back(std::move(state));
  return true;
}

class CLeftBehindGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    m_environment = Environment();
    m_windowTimerBefore = NextTimerDueMs() >= 0;
    m_timedBefore = TimedObjects();
    m_programWide.clear();
    for (const SProgramWideState& state : ProgramWideStates()) m_programWide.push_back(state.describe());
  }

  void OnTestEnd(const testing::TestInfo&) override {
    // Qt's one tool tip window is the application's, not the test's; what the test deleted late
    // is gone once the deletions it asked for are done.
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CheckWindows();
    CheckTimers();
    CheckEnvironment();
    CheckProgramWideStates();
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

  // After the windows: a window destroyed has let go of what it held.
  void CheckProgramWideStates() {
    const std::vector<SProgramWideState>& states = ProgramWideStates();
    for (std::size_t i = 0; i < states.size() && i < m_programWide.size(); ++i) {
      const std::string now = states[i].describe();
      if (now == m_programWide[i]) continue;
      ADD_FAILURE() << "the test left " << states[i].name << " changed: " << (now.empty() ? "as a new program has it" : now)
                    << " (it was " << (m_programWide[i].empty() ? "as a new program has it" : m_programWide[i])
                    << "). " << states[i].cure << ". It is made as new for the next test.";
      states[i].reset();
    }
  }

  std::map<std::string, std::string> m_environment;
  bool m_windowTimerBefore = false;
  std::set<QObject*> m_timedBefore;
  std::vector<std::string> m_programWide;
};
