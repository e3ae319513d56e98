// The tests' own harness. The guards of the windowed test programs' main(): a test that leaves a
// modal window unanswered, a window, a timer, an environment variable or a program-wide state (the
// connection manager's links, listeners and link watch) behind fails, named (the modal window
// within the guard's bound, counted from the last move of a progress bar in it), and the test after
// it starts on the application as the first test found it: its loop running after a main frame
// ended it, its look as before a frame changed it, the connection manager as a new program has it.
// Each row runs a test of this program in a child process that does what the row says, followed by
// the test that looks at what it found, and reads what the child's run reported. Then the waits on
// Qt's loop, the build tree a program finds by hand, and what a case killed in the middle leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/TVXVeviROConfigurator.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "tests/common/BuildTree.h"
#include "tests/common/ChildTest.h"
#include "tests/common/EventWait.h"
#include "tests/common/FreshApplication.h"
#include "tests/common/LeftBehindGuard.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/common/UnansweredModal.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Wnd.h"

using testing::HasSubstr;

namespace {

constexpr const char* kGuardChild = "ZELVIOR_GUARD_CHILD";
// The modal guard's bound in the child: short, so that the row does not wait the real one.
constexpr int kChildModalBoundMs = 1000;

// A modal window whose progress bar, steps long, moves a step every tenth of the child's bound
// until it stands at `moves`; at the end it closes itself.
void ShowProgress(const char* title, int steps, int moves) {
  QDialog dialog;
  dialog.setWindowTitle(title);
  auto* bar = new QProgressBar(&dialog);
  bar->setRange(0, steps);
  bar->setValue(0);
  QTimer step;
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (bar->value() < moves) bar->setValue(bar->value() + 1);
    if (bar->value() == steps) dialog.accept();
  });
  step.start(kChildModalBoundMs / 10);
  dialog.exec();
}

struct SGuardRow {
  const char* name;
  std::function<void()> leave;     // what the child's test does
  std::vector<std::string> told;   // what its failure says; none: it passes
  int leastMs = 0;                 // how long at least the child's test lasts
};

void PrintTo(const SGuardRow& row, std::ostream* out) { *out << row.name; }

const SGuardRow kGuardRows[] = {
    {"AnUnansweredBox",
     [] { MessageBox(NULL_HWND, "Nobody answers this box.", "Guard probe", MB_OK); },
     {"the modal window \"Guard probe\"", "\"Nobody answers this box.\"", "for an answer that no part of the test gives"},
     // The box is given the guard's whole bound before it is cancelled.
     kChildModalBoundMs},
    // A modal window that shows a run of the program's work (a load's progress) is left alone for
    // as long as its progress moves, however long past the bound the run lasts; once its progress
    // stands still, it is given the bound from its last move.
    // (A timer may run a little early: the least times leave it room.)
    {"AModalWhoseProgressMoves", [] { ShowProgress("Progress", 30, 30); }, {}, 2 * kChildModalBoundMs},
    {"AModalWhoseProgressStandsStill",
     [] { ShowProgress("Stalled", 30, 5); },
     {"the modal window \"Stalled\"", "its progress standing still all the while"},
     kChildModalBoundMs + 4 * kChildModalBoundMs / 10},
    {"AWindowLeftShown",
     [] {
       auto* window = new QWidget;
       window->setWindowTitle("Left shown");
       window->show();
     },
     {"the test left the window \"Left shown\" (QWidget, shown) behind"}},
    // A window of the toolkit's, hidden, with a timer of its own: destroyed as its owner would, its
    // timer goes with it and is not told again.
    {"AToolkitWindowLeftHidden",
     [] {
       auto* window = new CWnd;
       window->Create(nullptr, 0, QRect(0, 0, 100, 100), false);
       window->SetWindowText("Left hidden");
       window->SetTimer(1, 1000);
     },
     {"the test left the window \"Left hidden\"", "hidden) behind"}},
    {"AWindowTimerLeft",
     [] { SetTimer(CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }), 7, 60000); },
     {"the test left a window timer running"}},
    {"AnApplicationTimerLeft",
     [] {
       auto* timer = new QTimer(qApp);
       timer->setObjectName("left running");
       timer->start(60000);
     },
     {"the test left a timer of the application's QTimer \"left running\" running (every 60000 ms)"}},
    {"AnEnvironmentVariableLeft",
     [] { setenv("ZELVIOR_GUARD_LEFT", "yes", 1); },
     {"the test left the environment variable ZELVIOR_GUARD_LEFT set to \"yes\""}},
    // As the port dialog leaves the connection manager's watch when it found the receiver's link
    // lost (a frame closed with its link open leaves it gone).
    {"ALinkLeftLost",
     [] { CTVXVeviROConfigurator::GetInstance()->GetLinkWatch().NoteLinkLost(0); },
     {"the test left the connection manager changed: its link watch counting 1 lost link(s); its link watch holding "
      "the receiver's link gone (it was as a new program has it)"}},
    {"AListenerLeft",
     [] { CTVXVeviROConfigurator::GetInstance()->AddListener(CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; })); },
     {"the test left the connection manager changed: 1 window(s) listening to it"}},
    // As closing the main frame does: every loop returns at once until the application runs anew.
    {"TheApplicationEnded", [] { QCoreApplication::exit(0); }, {}},
    // As the main frame does, and the tests of other looks.
    {"TheLookChanged",
     [] {
       QApplication::setStyle("Windows");
       qApp->setStyleSheet("QToolTip { color: #000000; }");
       QPalette dark;
       dark.setColor(QPalette::Window, Qt::black);
       QApplication::setPalette(dark);
       QApplication::setFont(QFont("DejaVu Serif", 17));
       QToolTip::setFont(QFont("DejaVu Sans Mono", 5));
     },
     {}},
    // What leaves nothing: a window shown and destroyed with its timer running, an application's
    // timer stopped, a single shot whose receiver went first, a variable given back, a connection
    // manager made whose one listener is gone.
    {"NothingLeft",
     [] {
       CWnd window;
       window.Create(nullptr, 0, QRect(0, 0, 100, 100), true);
       window.SetTimer(1, 10);
       window.DestroyWindow();
       QTimer timer(qApp);
       timer.start(10);
       QObject receiver;
       QTimer::singleShot(60000, &receiver, [] {});
       const ScopedEnv variable("ZELVIOR_GUARD_LEFT", "for a while");
       const TestWindow listener;
       CTVXVeviROConfigurator::GetInstance()->AddListener(listener.Handle());
     },
     {}},
};

// Each test the child ran, by its full name: its failures' texts and its seconds.
struct SChildTest {
  std::string failures;
  double seconds = 0;
};

std::map<std::string, SChildTest> ChildReport(const std::filesystem::path& json) {
  QFile file(QString::fromStdString(json.string()));
  std::map<std::string, SChildTest> tests;
  if (!file.open(QIODevice::ReadOnly)) return tests;
  const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
  for (const QJsonValue suite : report["testsuites"].toArray()) {
    for (const QJsonValue test : suite["testsuite"].toArray()) {
      SChildTest& told = tests[(suite["name"].toString() + "." + test["name"].toString()).toStdString()];
      for (const QJsonValue failure : test["failures"].toArray()) told.failures += failure["failure"].toString().toStdString() + "\n";
      told.seconds = test["time"].toString().chopped(1).toDouble();
    }
  }
  return tests;
}

class TestMainGuardsTest : public testing::TestWithParam<SGuardRow> {
 protected:
  static bool InChild() { return std::getenv(kGuardChild) != nullptr; }
};

TEST_P(TestMainGuardsTest, WhatATestLeavesIsTold) {
  if (InChild()) {
    GetParam().leave();
    return;
  }
  const std::string self = CurrentTestName();
  std::string next = self;
  next.replace(next.find(".WhatATestLeavesIsTold/"), std::string(".WhatATestLeavesIsTold").size(), ".TheNextTestStartsAfresh");
  const TempDir folder;
  const ScopedEnv report("GTEST_OUTPUT", "json:" + folder.File("child.json").string());
  const ScopedEnv bound(kUnansweredModalMsVariable, std::to_string(kChildModalBoundMs));
  // However busy the machine, the child ends well inside this; a guard that lets a test hang does not.
  const int status = RunThisTestInChild(self + ":" + next, kGuardChild, kChildModalBoundMs + 2 * kEventWaitMs, folder.File("child.log"));
  const std::string log = "the child's output:\n" + TempDir::ReadFile(folder.File("child.log"));
  ASSERT_NE(status, -1) << "the child's run did not end; " << log;
  auto tests = ChildReport(folder.File("child.json"));
  ASSERT_EQ(tests.count(self), 1u) << log;
  ASSERT_EQ(tests.count(next), 1u) << log;
  EXPECT_EQ(status != 0, !GetParam().told.empty()) << log;
  EXPECT_EQ(tests[self].failures.empty(), GetParam().told.empty()) << tests[self].failures;
  for (const std::string& told : GetParam().told) EXPECT_THAT(tests[self].failures, HasSubstr(told));
  EXPECT_EQ(tests[next].failures, "");
  EXPECT_GE(tests[self].seconds * 1000, GetParam().leastMs);
}

// What the test after the row's finds; in this program's own run, what every test before it left.
TEST_P(TestMainGuardsTest, TheNextTestStartsAfresh) {
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  EXPECT_FALSE(ApplicationEnded());
  const SApplicationLook look = SApplicationLook::Now(), first = CFreshApplication::StartingLook();
  EXPECT_EQ(look.styleName.toStdString(), first.styleName.toStdString());
  EXPECT_EQ(look.styleSheet.toStdString(), first.styleSheet.toStdString());
  EXPECT_EQ(look.font.toString().toStdString(), first.font.toString().toStdString());
  EXPECT_EQ(look.toolTipFont.toString().toStdString(), first.toolTipFont.toString().toStdString());
  EXPECT_TRUE(look == first) << "the palettes differ";
  EXPECT_EQ(std::getenv("ZELVIOR_GUARD_LEFT"), nullptr);
  EXPECT_EQ(ConnectionManagerState(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, TestMainGuardsTest, testing::ValuesIn(kGuardRows),
                         [](const testing::TestParamInfo<SGuardRow>& info) { return std::string(info.param.name); });

// A test that closed a main frame ended the application; a wait after it still runs the loop.
TEST(TestWaits, AWaitAfterTheApplicationEndedRunsTheLoop) {
  const TestWindow window;
  QCoreApplication::exit(0);
  ASSERT_TRUE(PostMessage(window.Handle(), WM_USER, 0, 0));
  EXPECT_TRUE(RunQtUntil([&] { return window.Count(WM_USER) == 1; }));
}

// A wait that follows a run of work on Qt's loop lasts as long as the work moves, however long past
// its bound that is, and once the work stands still it fails, telling where it stood.
TEST(TestWaits, AWaitThatFollowsWorkLastsWhileItMovesAndTellsWhereItStoodStill) {
  constexpr int kStallMs = 200;
  for (const int moves : {30, 3}) {
    SCOPED_TRACE(std::to_string(moves) + " moves");
    int steps = 0;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
      if (steps < moves) ++steps;
    });
    step.start(kStallMs / 10);
    QElapsedTimer waited;
    waited.start();
    const ::testing::AssertionResult result =
        RunQtWhileMoving([&] { return steps == 30; }, [&] { return static_cast<std::uint64_t>(steps); }, "the steps", kStallMs);
    if (moves == 30) {
      EXPECT_TRUE(result);
      EXPECT_GT(waited.elapsed(), kStallMs) << "the work ended within the bound: the case proves nothing";
    } else {
      EXPECT_FALSE(result);
      EXPECT_THAT(result.message(), HasSubstr("the steps stood still at 3 for "));
    }
  }
}

// A program run by hand, out of its own folder and without CTest's variable, finds its build tree.
TEST(TestBuildTree, AProgramRunByHandFindsItsBuildTree) {
  const char* named = std::getenv("ZELVIOR_TEST_BINARY_DIR");
  const std::string before = named ? named : "";
  unsetenv("ZELVIOR_TEST_BINARY_DIR");
  const std::filesystem::path tree = BuildTreeFolder();
  if (named) setenv("ZELVIOR_TEST_BINARY_DIR", before.c_str(), 1);
  EXPECT_TRUE(std::filesystem::exists(tree / "CMakeCache.txt")) << tree;
  EXPECT_TRUE(std::filesystem::exists(tree / "tests" / "toolkit" / "toolkit_tests")) << tree;
}

// A process as the system lists it: its parent, its state (R, S, T for stopped, Z ended but not
// yet collected...) and its name.
struct SProcess {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  std::string name;
};

std::vector<SProcess> Processes() {
  std::vector<SProcess> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = TempDir::ReadFile(entry.path() / "stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    SProcess p;
    p.pid = std::atoi(pid.c_str());
    p.name = stat.substr(open + 1, close - open - 1);
    p.state = stat[close + 2];
    p.parent = std::atoi(stat.c_str() + close + 4);
    all.push_back(p);
  }
  return all;
}

// The processes that descend from root, root aside.
std::vector<SProcess> Descendants(pid_t root) {
  const std::vector<SProcess> all = Processes();
  std::vector<SProcess> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const SProcess& p : all) {
      if (p.parent != parent) continue;
      found.push_back(p);
      parents.push_back(p.pid);
    }
  }
  return found;
}

std::string Listed(const std::vector<SProcess>& processes) {
  std::string text;
  for (const SProcess& p : processes) text += (text.empty() ? "" : ", ") + p.name + " (process " + std::to_string(p.pid) + ", state " + p.state + ")";
  return text.empty() ? "none" : text;
}

// The case a time-out kills: the tall dialogs' under a window manager, which it holds up in turns
// (stopped most of the time) from a child process on a display of its own.
constexpr const char* kKilledCase = "Dialogs/TallDialogUnderWindowManager.ComesToRestOnTheScreenHoweverLateTheManagerIs/0";

// A case killed in the middle as CTest kills one past its bound (SIGKILL to the test's process: no
// destructor runs, no child is awaited), while the window manager it holds up is stopped, leaves
// no process of its own behind after a few seconds: not its display, not its window manager,
// stopped as it was, not the child that ran the case on the display. This test's process takes in
// the orphans of what it starts, as the system's first process would take them, so that it sees
// each one that is left, and ends it after the verdict.
TEST(TestKilledCase, NothingItStartedOutlivesItBeyondAFewSeconds) {
  const TempDir folder;
  std::vector<pid_t> ownBefore;
  for (const SProcess& p : Processes())
    if (p.parent == ::getpid()) ownBefore.push_back(p.pid);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct SReaper {
    ~SReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } const reaper;
  const pid_t victim = StartThisTestInChild(kKilledCase, "ZELVIOR_KILLED_CASE", folder.File("victim.log"));
  ASSERT_GT(victim, 0);

  // Until the window manager is stopped, once the case runs on its display (a display takes up to
  // a minute and a half to come up on a loaded machine).
  const auto managerStopped = [&] {
    for (const SProcess& p : Descendants(victim))
      if (p.name == "openbox" && p.state == 'T') return true;
    return false;
  };
  const auto victimEnded = [&] { return ::waitpid(victim, nullptr, WNOHANG) == victim; };
  bool stopped = false, ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kEventWaitMs);
  while (!(stopped = managerStopped()) && !(ended = victimEnded()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::vector<SProcess> started = Descendants(victim);
  ::kill(victim, SIGKILL);
  if (!ended) ::waitpid(victim, nullptr, 0);
  ASSERT_TRUE(stopped) << "the case never held its window manager up (its processes: " << Listed(started)
                       << "); its output:\n" << TempDir::ReadFile(folder.File("victim.log"));

  // What the case started and left, taken in by this process: each that ends is collected.
  const auto left = [&] {
    std::vector<SProcess> alive;
    for (const SProcess& p : Processes()) {
      if (p.parent != ::getpid() || std::find(ownBefore.begin(), ownBefore.end(), p.pid) != ownBefore.end()) continue;
      if (p.state == 'Z') ::waitpid(p.pid, nullptr, WNOHANG);
      else alive.push_back(p);
    }
    return alive;
  };
  // A few seconds on a quiet machine, what the build's scale gives a busy one.
  constexpr int kLeftEndMs = kEventWaitMs / 3;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLeftEndMs);
  while (!left().empty() && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::vector<SProcess> remaining = left();
  EXPECT_EQ(Listed(remaining), "none") << kLeftEndMs / 1000 << " s after the case was killed; it had started " << Listed(started);
  for (const SProcess& p : remaining) {
    ::kill(p.pid, SIGKILL);
    ::waitpid(p.pid, nullptr, 0);
  }
}

}  // namespace
