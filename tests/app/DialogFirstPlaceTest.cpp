// Where a dialog comes on the screen, as the display itself tells it: in a fresh process on a display
// of its own that a window manager runs on (Xvfb and openbox), on a laptop's screen at a fractional
// scale, after the operator's session (the main window maximised, restored, every view shown once),
// a dialog of the table is opened for the first time, a modeless one then moved away as the
// operator moves it, closed and opened again. Each showing's frame is heard from the display as it is
// mapped and for a while after: it comes centred over the top-level window the dialog belongs to
// (inside the room the manager leaves to windows), modal or not, and is not seen to move after;
// shown again, a dialog that comes back over its window each time comes exactly where it came the
// first time (the main window unchanged), and one that stays where the operator left it comes back
// exactly there, every time. Last, with the main window made smaller in the room's corner and a
// window of another program active, a dialog that comes back over its window comes over the main
// window, also one made without a parent. Each dialog on each screen is a case of its own, with a
// process and a display of its own. On two screens the manager is held up (stopped) as the dialog
// first shows, past the program's wait for its word on the frame's edges, on one of them through
// the splash's time too, so that the dialog is the first window of its kind of frame the program
// shows: its first place is then a guess, and what the case saw is told in the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "dialogs/ConfigureBasetableDlg.h"
#include "loaders/ConfigureUnifileDlg.h"
#include "shell/ShellIds.h"
#include "tests/app/WindowManagerSession.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/ManagerHold.h"
#include "tests/common/TempDir.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/SolutionPlotPaneSatelliteLocations.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kFirstPlaceChild = "ZELVIOR_DIALOG_FIRST_PLACE_CHILD";

struct PlaceScreen {
  const char* name;
  const char* scale;
  int fontPoints;  // the desktop font's size in DejaVu Sans; 0: the tests' own font
  // The manager held up (stopped) as the dialog first shows, past any wait of the program's for its
  // word on the edges of the frame the dialog will get, as a busy machine may hold it up.
  bool managerHeldAtFirstShowing;
  // The manager held up through the splash's time in the session too: the program shows no splash,
  // and the dialog is the first window of its kind of frame it shows.
  bool managerHeldThroughTheSplash;
};

const PlaceScreen kPlaceScreens[] = {
    {"1366x768 at 125 %, a 13 pt desktop font", "1.25", 13, false, false},
    {"1366x768 at 150 %", "1.5", 0, false, false},
    {"1366x768 at 125 %, a 13 pt desktop font, the manager held up as it first shows", "1.25", 13, true, false},
    {"1366x768 at 150 %, the manager held up through the splash's time and as it first shows", "1.5", 0, true, true},
};

// How a dialog comes back once it was shown: at the place the operator left it, over its window
// each time, or never (a modal one, made anew for each run).
enum class ShownAgain { WhereLeft, Recentred, Modal };

// How a dialog is opened: its command (a menu's or a tool bar's), or as the program opens it from a
// view, a pane or a loader (`open`, which runs a modal one's loop until it is ended).
struct PlacedDialog {
  const char* name;
  UINT command;  // 0: opened by `open`
  std::function<void(CMainFrame&, const TempDir&)> open;
  ShownAgain again;
};

CNewMessageViewReceiverOptions* Options(CMainFrame& frame) {
  return dynamic_cast<CNewMessageViewReceiverOptions*>(frame.FindView(IDS_VIEW_RECEIVER_OPTIONS));
}

const PlacedDialog kPlacedDialogs[] = {
    {"Profile", ID_TOOLBAR_PROFILE, {}, ShownAgain::WhereLeft},
    {"Configure Logging Options", ID_TOOLBAR_DATA_LOGGING, {}, ShownAgain::Recentred},
    {"Port Configuration", ID_TOOLBAR_CONNECTIONS, {}, ShownAgain::Recentred},
    {"Load Receiver Firmware", 0, [](CMainFrame& f, const TempDir&) { Options(f)->m_dlgLoadFirmware.ShowWindow(SW_SHOW); },
     ShownAgain::Recentred},
    {"GGM02 loader", 0, [](CMainFrame& f, const TempDir&) { Options(f)->m_dlgLoadGGM02.ShowWindow(SW_SHOW); }, ShownAgain::Recentred},
    {"Upload User-Defined Height Map", 0, [](CMainFrame& f, const TempDir&) { Options(f)->m_dlgLoadGeoid99.ShowWindow(SW_SHOW); },
     ShownAgain::Recentred},
    // Modal, from a pane at the bottom of the main window, from a view's pane, and without a parent.
    {"Input By File (the Input Terminal's file button)", 0, [](CMainFrame& f, const TempDir&) { f.GetTerminalWnd().OnFromFile(); },
     ShownAgain::Modal},
    {"Set Radius (PVT's solution plot)", 0, [](CMainFrame& f, const TempDir&) { f.FindView(IDS_VIEW_PVT)->SendCommand(ID_PLOT_RADIUS); },
     ShownAgain::Modal},
    {"Plot Origin (PVT's solution plot, made without a parent)", 0,
     [](CMainFrame& f, const TempDir&) { f.FindView(IDS_VIEW_PVT)->SendCommand(ID_PLOT_ORIGIN_MANUAL); }, ShownAgain::Modal},
    {"Channel Status display options", 0,
     [](CMainFrame& f, const TempDir&) { f.FindView(IDS_VIEW_CHANNEL_STATUS)->SendCommand(CNewMessageViewChannelStatus::ID_CHANNEL_STATUS_OPTIONS); },
     ShownAgain::Modal},
    {"the base-table editor (over the Input Terminal's pane)", 0,
     [](CMainFrame& f, const TempDir&) { CConfigureBasetableDlg(&f.GetTerminalWnd(), "12", "45.5", "-122.7", "60").DoModal(); },
     ShownAgain::Modal},
    {"Unifile Loader (the file-upload pane's Upload)", 0,
     [](CMainFrame& f, const TempDir& files) {
       CConfigureUnifileDlg(files.WriteFile("images.s19", "S0030000FC\n").c_str(), &Options(f)->GetFileUploadPane()).DoModal();
     },
     ShownAgain::Modal},
};

// A dialog of the table on a screen of the table.
struct PlaceCase {
  const PlacedDialog* dialog;
  const PlaceScreen* screen;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.dialog->name << ", " << c.screen->name; }

std::vector<PlaceCase> PlaceCases() {
  std::vector<PlaceCase> cases;
  for (const PlacedDialog& d : kPlacedDialogs)
    for (const PlaceScreen& screen : kPlaceScreens) cases.push_back({&d, &screen});
  return cases;
}

// How far a frame may stand from its place by the display's rounding of a fractional scale.
constexpr int kRoundingPixels = 3;
// How long a showing is heard after its frame came: the toolkit's and the manager's second thoughts
// come within it.
constexpr int kHeardForMs = 1500;

std::string PlaceText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

bool Near(const QPoint& a, const QPoint& b) { return std::abs(a.x() - b.x()) <= kRoundingPixels && std::abs(a.y() - b.y()) <= kRoundingPixels; }

class DialogFirstPlaceTest : public WindowManagerSessionFixture, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  static std::set<QWidget*> ShownWindows() {
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shown.insert(w);
    return shown;
  }

  // The dialog that showed since `before`, once it has; null when none did.
  static QWidget* NewDialog(const std::set<QWidget*>& before) {
    QWidget* dialog = nullptr;
    RunEventsUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.count(w) && w->isVisible() && qobject_cast<QDialog*>(w)) dialog = w;
      return dialog != nullptr;
    });
    return dialog;
  }

  // Hears a showing's frame, asked for at `asked`, from its mapping on for a while; answers the
  // places it took, the first the one it came at.
  std::vector<QRect> Hear(DisplayProbe& probe, RootWatch& watch, const std::string& where, QWidget* w, const QElapsedTimer& asked) {
    if (!RunEventsUntil([&] { return FramedOnDisplay(w); }) || !probe.CaughtUp(w)) ADD_FAILURE() << where << ": the manager never framed it";
    RunEventsUntil([&] { return asked.elapsed() >= kHeardForMs; }, kHeardForMs + kEventWaitMs);
    if (!probe.CaughtUp(w)) ADD_FAILURE() << where << ": the manager stopped answering";
    return watch.FramePlaces(w);
  }

  // Shows a modeless dialog (the first time by its command or `open`, after that by itself) and
  // hears its frame.
  std::vector<QRect> ShowAndHear(DisplayProbe& probe, RootWatch& watch, const PlacedDialog& d, QWidget** dialog) {
    watch.Forget();
    QElapsedTimer asked;
    asked.start();
    if (*dialog) {
      CWnd::FromWidget(*dialog)->ShowWindow(SW_SHOW);
    } else {
      const std::set<QWidget*> before = ShownWindows();
      std::optional<HeldManager> held;
      HoldAtFirstShowing(held);
      if (d.command) {
        frame->SendCommand(d.command);
      } else {
        d.open(*frame, m_files);
      }
      *dialog = NewDialog(before);
      LetGo(held);
      if (!*dialog) ADD_FAILURE() << d.name << " opened no dialog";
      if (!*dialog) return {};
    }
    return Hear(probe, watch, d.name, *dialog, asked);
  }

  // The manager stopped before a dialog is first asked for, where the case holds it up then.
  static void HoldAtFirstShowing(std::optional<HeldManager>& held) {
    if (GetParam().screen->managerHeldAtFirstShowing) held.emplace();
  }

  // Lets the manager held go, once the dialog has shown and a chain of the program's timers has run
  // after it: the program has done whatever it does before the manager answers.
  static void LetGo(std::optional<HeldManager>& held) {
    if (!held) return;
    EXPECT_TRUE(RunTimerChain(20));
    held.reset();
  }

  // Runs a modal dialog as the program does, and judges its showing from inside its loop.
  void RunModal(DisplayProbe& probe, RootWatch& watch, const PlacedDialog& d, const std::string& where) {
    watch.Forget();
    QElapsedTimer asked;
    asked.start();
    const std::set<QWidget*> before = ShownWindows();
    bool judged = false;
    std::optional<HeldManager> held;
    HoldAtFirstShowing(held);
    QTimer::singleShot(0, [&] {
      judged = true;
      QWidget* dialog = NewDialog(before);
      LetGo(held);
      if (!dialog) {
        ADD_FAILURE() << where << ": no dialog opened";
        return;
      }
      EXPECT_EQ(Judge(dialog, Hear(probe, watch, where, dialog, asked), std::nullopt), "") << where << ", its first showing";
      CWnd::FromWidget(dialog)->SendMessage(WM_CLOSE, 0, 0);
    });
    d.open(*frame, m_files);
    EXPECT_TRUE(judged) << where << ": its loop never ran";
    ASSERT_NO_FATAL_FAILURE(AwaitMainActive(probe, where));
  }

  void AwaitMainActive(DisplayProbe& probe, const std::string& where) {
    QWidget* main = frame->GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] {
      return DisplayActiveWindow() == static_cast<xcb_window_t>(main->winId()) && QApplication::activeWindow() == main;
    }) && probe.CaughtUp(main))
        << where << ": closed, it left the main window inactive";
  }

  // Closes the dialog as the operator does and awaits the main window's activation, from which the
  // next dialog is asked for.
  void Close(DisplayProbe& probe, QWidget* dialog, const std::string& where) {
    CWnd::FromWidget(dialog)->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(RunEventsUntil([&] { return !dialog->isVisible(); })) << where << ": it never closed";
    ASSERT_NO_FATAL_FAILURE(AwaitMainActive(probe, where));
  }

  // Where the frame of that size stands centred over the frame of the window the dialog belongs
  // to, inside the room the manager leaves to windows.
  QPoint CentredOver(QWidget* dialog, const QSize& frameSize) const {
    // A dialog without a parent belongs over the main window.
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : frame->GetWidget();
    const QRect over = OnDisplay(owner, true);
    const QRect room = DisplayWorkArea();
    const QPoint centred = over.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    return {std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - frameSize.width())),
            std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frameSize.height()))};
  }

  // What is wrong with a showing's places: it should come at `wanted` exactly, or centred over its
  // window when none is given (within the display's rounding), and stay there.
  std::string Judge(QWidget* dialog, const std::vector<QRect>& places, const std::optional<QPoint>& wanted) const {
    if (places.empty() || places.front().isNull()) return "its frame was not heard coming";
    const QPoint at = wanted ? *wanted : CentredOver(dialog, places.front().size());
    std::string wrong;
    if (wanted ? places.front().topLeft() != at : !Near(places.front().topLeft(), at))
      wrong = "its frame came at " + PlaceText(places.front()) + ", not at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    if (places.size() > 1) {
      wrong += std::string(wrong.empty() ? "" : "; ") + "it was seen to move after it came:";
      for (const QRect& p : places) wrong += " " + PlaceText(p);
    }
    return wrong;
  }

  const TempDir m_files;
};

}  // namespace

TEST_P(DialogFirstPlaceTest, ComesOverItsWindowAndIsNotSeenToMove) {
  const PlacedDialog& d = *GetParam().dialog;
  const PlaceScreen& c = *GetParam().screen;
  const std::string where = std::string(d.name) + ", " + c.name;
  if (!std::getenv(kFirstPlaceChild)) {
    const TempDir outputs;
    const std::vector<int> statuses = RunThisTestUnderWindowManagers({ManagedRun{1366, 768, c.scale}}, kFirstPlaceChild, outputs.Path());
    const std::string output = TempDir::ReadFile(outputs.File("run0.txt"));
    TellChildNotes(output, where);
    EXPECT_EQ(statuses.at(0), 0) << where << ":\n" << output;
    return;
  }
  if (c.fontPoints) QApplication::setFont(QFont("DejaVu Sans", c.fontPoints));
  DisplayProbe probe;
  RootWatch watch;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  ASSERT_NO_FATAL_FAILURE(RunSession(probe, c.managerHeldThroughTheSplash));
  if (d.again == ShownAgain::Modal) {
    ASSERT_NO_FATAL_FAILURE(RunModal(probe, watch, d, where));
    return;
  }
  QWidget* dialog = nullptr;
  const std::vector<QRect> first = ShowAndHear(probe, watch, d, &dialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Judge(dialog, first, std::nullopt), "") << where << ", its first showing";
  ASSERT_FALSE(first.empty()) << where << ": its frame was not heard coming";
  const bool recentres = d.again == ShownAgain::Recentred;
  // Where a dialog that comes back over its window comes each time after the first: where it came
  // the first time. The program learns the edges of the frame a kind of window gets from the
  // manager's word about the first it showed; with no splash shown in the session this dialog is
  // the first of its kind, and a manager held up past the program's wait for that word leaves its
  // first showing placed by a guess from the main window's frame: then the later showings are held
  // to the second, and what was seen is told in the log.
  QPoint cameBack = first.front().topLeft();
  // Closed and opened again: twice where it came; once after the operator moved it towards the
  // room's top left corner, to a place no scale divides evenly; twice after they moved it into the
  // room's bottom right corner, its frame against the room's edges (as a manager's edge resistance
  // leaves a window dragged there).
  const QRect room = DisplayWorkArea();
  const QSize size = first.front().size();
  const QSize spare = room.size() - size - QSize(10, 10);
  const QPoint inCorner[] = {room.topLeft() + QPoint(std::clamp(spare.width(), 0, 41), std::clamp(spare.height(), 0, 31)),
                             room.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height())};
  QPoint left = first.front().topLeft();
  for (int showing = 2; showing <= 6; ++showing) {
    if (showing == 4 || showing == 5) {
      left = inCorner[showing - 4];
      probe.ManagerMoves(dialog, left);
      ASSERT_TRUE(RunEventsUntil([&] { return OnDisplay(dialog, true).topLeft() == left; }) && probe.CaughtUp(dialog))
          << where << ": the manager never moved it to " << left.x() << "," << left.y();
    }
    ASSERT_NO_FATAL_FAILURE(Close(probe, dialog, where));
    const std::vector<QRect> again = ShowAndHear(probe, watch, d, &dialog);
    if (showing == 2 && recentres && !SplashShown() && !again.empty() && again.front().topLeft() != cameBack &&
        Judge(dialog, again, std::nullopt).empty()) {
      ChildNote("no splash was shown, so its first showing was the first of its kind of frame; it came at " +
                PlaceText(first.front()) + " and, shown again, at " + PlaceText(again.front()) +
                ", centred: the manager had not told the edges of its frame within the program's wait");
      cameBack = again.front().topLeft();
    }
    // Over a main window that stayed as it was, a dialog that comes back over it comes exactly
    // where it came the first time, wherever the operator left it: a pixel or two away, it is seen
    // to jump as it comes.
    EXPECT_EQ(Judge(dialog, again, recentres ? cameBack : left), "")
        << where << ", showing " << showing << (showing >= 4 ? ", after it was moved" : "") << " ("
        << (recentres ? "it comes back over its window" : "it comes back where it was left") << ")";
  }
  ASSERT_NO_FATAL_FAILURE(Close(probe, dialog, where));
  if (!recentres) return;

  // The operator makes the main window smaller in the room's top left corner and works in another
  // program: the dialog asked for then comes over the main window, not the screen's centre.
  QWidget* main = frame->GetWidget();
  probe.ManagerMoves(main, room.topLeft(), room.size() / 2);
  ASSERT_TRUE(RunEventsUntil([&] { return OnDisplay(main, true).topLeft() == room.topLeft(); }) && probe.CaughtUp(main))
      << "the manager never moved the main window";
  const std::string elsewhere = where + ", asked for while another program is active";
  ASSERT_TRUE(probe.OtherProgramActive() && RunEventsUntil([] { return QApplication::activeWindow() == nullptr; }))
      << elsewhere << ": the other program's window never became active";
  EXPECT_EQ(Judge(dialog, ShowAndHear(probe, watch, d, &dialog), std::nullopt), "") << elsewhere;
  CWnd::FromWidget(dialog)->SendMessage(WM_CLOSE, 0, 0);
  ASSERT_TRUE(RunEventsUntil([&] { return !dialog->isVisible(); }) && probe.CaughtUp(main)) << elsewhere << ": it never closed";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFirstPlaceTest, ::testing::ValuesIn(PlaceCases()),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::to_string(info.index); });
