// Where a dialog comes on the screen, as the display itself tells it: in a fresh process on a display
// of its own that a window manager runs on (Xvfb and openbox), on a laptop's screen at a fractional
// scale, after the operator's session (the main window maximised, restored, every view shown once),
// each dialog of the table is opened for the first time, moved away as the operator moves it, closed
// and opened again. Each showing's frame is heard from the display as it is mapped and for a while
// after: it comes centred over the window the dialog belongs to (inside the room the manager leaves
// to windows), and is not seen to move after; shown again, a dialog that comes back over its window
// each time does so, and one that stays where the operator left it stays there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "shell/ShellIds.h"
#include "tests/app/WindowManagerSession.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/TempDir.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kFirstPlaceChild = "ZELVIOR_DIALOG_FIRST_PLACE_CHILD";

struct PlaceScreen {
  const char* name;
  const char* scale;
  int fontPoints;  // the desktop font's size in DejaVu Sans; 0: the tests' own font
};

void PrintTo(const PlaceScreen& c, std::ostream* os) { *os << c.name; }

const PlaceScreen kPlaceScreens[] = {
    {"1366x768 at 125 %, a 13 pt desktop font", "1.25", 13},
    {"1366x768 at 150 %", "1.5", 0},
};

// How a dialog is opened: its command (a menu's or a tool bar's), or as the receiver options' upload opens it.
struct PlacedDialog {
  const char* name;
  UINT command;  // 0: opened by `open`
  std::function<void(CMainFrame&)> open;
  bool recentres;  // comes back over its window each time it is shown
};

CNewMessageViewReceiverOptions* Options(CMainFrame& frame) {
  return dynamic_cast<CNewMessageViewReceiverOptions*>(frame.FindView(IDS_VIEW_RECEIVER_OPTIONS));
}

const PlacedDialog kPlacedDialogs[] = {
    {"Profile", ID_TOOLBAR_PROFILE, {}, false},
    {"Port Configuration", ID_TOOLBAR_CONNECTIONS, {}, true},
    {"Load Receiver Firmware", 0, [](CMainFrame& f) { Options(f)->m_dlgLoadFirmware.ShowWindow(SW_SHOW); }, true},
    {"GGM02 loader", 0, [](CMainFrame& f) { Options(f)->m_dlgLoadGGM02.ShowWindow(SW_SHOW); }, true},
    {"Upload User-Defined Height Map", 0, [](CMainFrame& f) { Options(f)->m_dlgLoadGeoid99.ShowWindow(SW_SHOW); }, true},
};

// How far a frame may stand from its place by the display's rounding of a fractional scale.
constexpr int kRoundingPixels = 3;
// How long a showing is heard after its frame came: the toolkit's and the manager's second thoughts
// come within it.
constexpr int kHeardForMs = 1500;

std::string PlaceText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

bool Near(const QPoint& a, const QPoint& b) { return std::abs(a.x() - b.x()) <= kRoundingPixels && std::abs(a.y() - b.y()) <= kRoundingPixels; }

class DialogFirstPlaceTest : public WindowManagerSessionFixture, public ::testing::WithParamInterface<PlaceScreen> {
 protected:
  // Shows the dialog (the first time by `open`, after that by itself) and hears its frame from its
  // mapping on for a while; answers the places it took, the first the one it came at.
  std::vector<QRect> ShowAndHear(DisplayProbe& probe, RootWatch& watch, const PlacedDialog& d, QWidget** dialog) {
    watch.Forget();
    QElapsedTimer asked;
    asked.start();
    if (*dialog) {
      CWnd::FromWidget(*dialog)->ShowWindow(SW_SHOW);
    } else {
      std::set<QWidget*> before;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
      if (d.command) {
        frame->SendCommand(d.command);
      } else {
        d.open(*frame);
      }
      RunEventsUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (!before.count(w) && w->isVisible() && qobject_cast<QDialog*>(w)) *dialog = w;
        return *dialog != nullptr;
      });
      if (!*dialog) ADD_FAILURE() << d.name << " opened no dialog";
      if (!*dialog) return {};
    }
    QWidget* w = *dialog;
    if (!RunEventsUntil([&] { return FramedOnDisplay(w); }) || !probe.CaughtUp(w)) ADD_FAILURE() << d.name << ": the manager never framed it";
    RunEventsUntil([&] { return asked.elapsed() >= kHeardForMs; }, kHeardForMs + kEventWaitMs);
    if (!probe.CaughtUp(w)) ADD_FAILURE() << d.name << ": the manager stopped answering";
    return watch.FramePlaces(w);
  }

  // Closes the dialog as the operator does and awaits the main window's activation, from which the
  // next dialog is asked for.
  void Close(DisplayProbe& probe, QWidget* dialog, const std::string& where) {
    CWnd::FromWidget(dialog)->SendMessage(WM_CLOSE, 0, 0);
    QWidget* main = frame->GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] {
      return !dialog->isVisible() && DisplayActiveWindow() == static_cast<xcb_window_t>(main->winId()) && QApplication::activeWindow() == main;
    }) && probe.CaughtUp(main))
        << where << ": closed, it left the main window inactive";
  }

  // Where the frame of that size stands centred over the frame of the window the dialog belongs
  // to, inside the room the manager leaves to windows.
  QPoint CentredOver(QWidget* dialog, const QSize& frameSize) const {
    // A dialog without a parent is asked for from the main window, the active one.
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : frame->GetWidget();
    const QRect over = OnDisplay(owner, true);
    const QRect room = DisplayWorkArea();
    const QPoint centred = over.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    return {std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - frameSize.width())),
            std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frameSize.height()))};
  }

  // What is wrong with a showing's places: it should come at `wanted` (centred over its window when
  // none is given) and stay there.
  std::string Judge(QWidget* dialog, const std::vector<QRect>& places, const std::optional<QPoint>& wanted) const {
    if (places.empty() || places.front().isNull()) return "its frame was not heard coming";
    const QPoint at = wanted ? *wanted : CentredOver(dialog, places.front().size());
    std::string wrong;
    if (!Near(places.front().topLeft(), at))
      wrong = "its frame came at " + PlaceText(places.front()) + ", not at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    if (places.size() > 1) {
      wrong += std::string(wrong.empty() ? "" : "; ") + "it was seen to move after it came:";
      for (const QRect& p : places) wrong += " " + PlaceText(p);
    }
    return wrong;
  }
};

}  // namespace

TEST_P(DialogFirstPlaceTest, EachDialogComesOverItsWindowAndIsNotSeenToMove) {
  const PlaceScreen& c = GetParam();
  if (!std::getenv(kFirstPlaceChild)) {
    const TempDir outputs;
    const std::vector<int> statuses = RunThisTestUnderWindowManagers({ManagedRun{1366, 768, c.scale}}, kFirstPlaceChild, outputs.Path());
    EXPECT_EQ(statuses.at(0), 0) << c.name << ":\n" << TempDir::ReadFile(outputs.File("run0.txt"));
    return;
  }
  if (c.fontPoints) QApplication::setFont(QFont("DejaVu Sans", c.fontPoints));
  DisplayProbe probe;
  RootWatch watch;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  ASSERT_NO_FATAL_FAILURE(RunSession(probe));
  for (const PlacedDialog& d : kPlacedDialogs) {
    const std::string where = std::string(d.name) + ", " + c.name;
    QWidget* dialog = nullptr;
    const std::vector<QRect> first = ShowAndHear(probe, watch, d, &dialog);
    if (!dialog) continue;
    EXPECT_EQ(Judge(dialog, first, std::nullopt), "") << where << ", its first showing";
    ASSERT_FALSE(first.empty()) << where << ": its frame was not heard coming";
    // The operator moves it towards the room's corner, as far as it stays whole in the room (with a
    // margin for the toolkit's rounding), closes it and opens it again.
    const QRect room = DisplayWorkArea();
    const QSize spare = room.size() - first.front().size() - QSize(10, 10);
    const QPoint moved = room.topLeft() + QPoint(std::clamp(spare.width(), 0, 40), std::clamp(spare.height(), 0, 30));
    probe.ManagerMoves(dialog, moved);
    ASSERT_TRUE(RunEventsUntil([&] { return OnDisplay(dialog, true).topLeft() == moved; }) && probe.CaughtUp(dialog))
        << where << ": the manager never moved it";
    ASSERT_NO_FATAL_FAILURE(Close(probe, dialog, where));
    const std::vector<QRect> again = ShowAndHear(probe, watch, d, &dialog);
    EXPECT_EQ(Judge(dialog, again, d.recentres ? std::nullopt : std::optional<QPoint>(moved)), "")
        << where << ", shown again after it was moved (" << (d.recentres ? "it comes back over its window" : "it stays where it was left") << ")";
    ASSERT_NO_FATAL_FAILURE(Close(probe, dialog, where));
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogFirstPlaceTest, ::testing::ValuesIn(kPlaceScreens),
                         [](const ::testing::TestParamInfo<PlaceScreen>& info) { return std::to_string(info.index); });
