// Dialogs on a display of their own that a window manager runs on (Xvfb and openbox, each case in
// a child process): the manager frames a window only once it shows, has the last word on where it
// stands, and on a busy machine may do either seconds late. What a case judges it reads from the
// display itself, once the display is at rest: the manager has answered everything asked of it
// and the program has taken in everything the manager told it. Each wait is for such an answer,
// never for a time, so that a busy machine makes a case slower, never wrong.
#include "toolkit/Dialog.h"

#include "QtPump.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/ManagerHold.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string RectText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y());
}

// Where a window's frame stood on the display, from the moment it was shown: each change, when it
// came, and when the manager's frame came; told in a failure, so that it says whether the frame or
// a move came late.
class Timeline {
 public:
  explicit Timeline(QWidget* window) : m_window(window) { m_clock.start(); }

  void Look() {
    const QRect frame = OnDisplay(m_window, true);
    if (m_framedMs < 0 && frame.height() > OnDisplay(m_window, false).height()) m_framedMs = m_clock.elapsed();
    if (m_seen.empty() || m_seen.back().second != frame) m_seen.emplace_back(m_clock.elapsed(), frame);
  }
  QRect Last() const { return m_seen.empty() ? QRect() : m_seen.back().second; }
  qint64 Now() const { return m_clock.elapsed(); }

  std::string Told() const {
    std::string text = m_framedMs < 0 ? "the manager never framed it" : "the manager framed it " + std::to_string(m_framedMs) + " ms after it showed";
    for (const auto& [ms, frame] : m_seen) text += "; at " + std::to_string(ms) + " ms the frame stood " + RectText(frame);
    return text;
  }

 private:
  QWidget* m_window;
  QElapsedTimer m_clock;
  qint64 m_framedMs = -1;
  std::vector<std::pair<qint64, QRect>> m_seen;
};

// Until the display is at rest: two rounds of answers (CaughtUp) in a row after which the frame
// stands where it stood before them. One is not enough: what the program asked for as it took in
// the manager's news of the first goes out only after it.
bool AwaitRest(DisplayProbe& probe, QWidget* window, Timeline& seen) {
  seen.Look();
  for (int round = 0, still = 0; round < 200; ++round) {
    const QRect before = seen.Last();
    if (!probe.CaughtUp(window)) return false;
    seen.Look();
    still = seen.Last() == before ? still + 1 : 0;
    if (still == 2) return true;
  }
  return false;
}

// In the parent: runs this case again in a child process on a 1366x768 display at 150 % that a
// window manager runs on, and answers false; in that child, true.
bool InChildUnderWindowManager(const char* marker) {
  if (std::getenv(marker)) {
    EXPECT_GT(ManagerPid(), 0) << "no window manager's process to hold up";
    return true;
  }
  EXPECT_EQ(RunThisTestUnderWindowManager(1366, 768, "1.5", marker), 0);
  return false;
}

// Makes the dialog a small one of that title with an OK button.
bool MakeSmallDialog(CDialog& dialog, const QString& title) {
  dialog.SetTemplate(*ParseDialogTemplate(QString("dialog %1 \"%2\" 160 60\nstyle caption sysmenu\ndefbutton 1 5 10 40 14 \"OK\"\n")
                                              .arg(dialog.GetTemplateId())
                                              .arg(title)));
  return dialog.Create() != FALSE;
}

// A main window at the top left of the screen, half its size, framed.
class ManagedMain {
 public:
  explicit ManagedMain(DisplayProbe& probe) {
    // A manager that has only begun to run may not take a window that shows yet: it answers first.
    const bool running = probe.ManagerAnswers();
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    m_main.Create(nullptr, 0, QRect(room.left(), room.top(), room.width() / 2, room.height() / 2), true);
    Timeline seen(m_main.GetWidget());
    m_bFramed = running && AwaitRest(probe, m_main.GetWidget(), seen) &&
                seen.Last().height() > OnDisplay(m_main.GetWidget(), false).height();
    m_told = running ? seen.Told() : "the manager answered nothing; " + ManagerState();
  }
  CWnd& Window() { return m_main; }
  bool Framed() const { return m_bFramed; }
  const std::string& Told() const { return m_told; }

 private:
  CWnd m_main;
  bool m_bFramed = false;
  std::string m_told;
};

}  // namespace

// Under a window manager, which frames a window only once it shows and may then put it back where
// it first asked to stand: a tool dialog taller than the screen, centred over a window at the top
// of the screen each time it shows, asks at once for a place that leaves room for its title bar,
// stands with its frame inside the screen, and scrolls only the way it is short of room.
TEST(DialogUnderWindowManager, ATallDialogKeepsItsTitleBarOnScreenAndScrollsOnlyUpAndDown) {
  if (!InChildUnderWindowManager("ZELVIOR_MANAGED_DIALOG_CHILD")) return;
  QScreen* screen = QApplication::primaryScreen();
  const QRect room = screen->availableGeometry();
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  const int titleBar = main.Window().GetWidget()->windowHandle()->frameMargins().top();

  CDialog tall(705, &main.Window());
  tall.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 705 "Taller than its parent" 200 %1
style caption sysmenu
defbutton    1   5  10   40  14  "OK"
)").arg(room.height())));
  ASSERT_TRUE(tall.Create());
  QWidget* window = tall.GetWidget();
  tall.ShowWindow(SW_SHOW);
  tall.CenterWindow(&main.Window());
  EXPECT_GE(window->geometry().top(), room.top() + titleBar) << "the dialog asked for a place with its title bar above the screen";

  const qreal ratio = screen->devicePixelRatio();
  const QRect display(QPoint(0, 0), screen->size() * ratio);
  Timeline seen(window);
  ASSERT_TRUE(AwaitRest(probe, window, seen)) << "the display never came to rest: " << seen.Told();
  EXPECT_TRUE(seen.Last().height() > window->height() * ratio && display.contains(seen.Last())) << seen.Told();

  // Only too tall, it scrolls only up and down, whatever the manager makes of its width (the one it
  // first showed with) and the display's whole pixels at a fractional scale (a pixel less).
  ASSERT_TRUE(tall.IsScrollable()) << "the dialog, " << window->height() << " high, does not scroll";
  auto* scroller = window->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  EXPECT_LT(std::abs(OnDisplay(window, false).width() - window->width() * ratio), ratio)
      << "the window, " << window->width() << " wide, is " << OnDisplay(window, false).width() << " pixels wide on the display";
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible())
      << "the dialog, " << window->width() << " wide, scrolls sideways in a viewport " << scroller->viewport()->width() << " wide";
}

namespace {

struct TallDialog {
  const char* name;
  UINT id;
};

void PrintTo(const TallDialog& d, std::ostream* os) { *os << d.name; }

const TallDialog kTallDialogs[] = {
    {"Data Parsing", 168}, {"RINEX", 101}, {"Radio", 235}, {"Batteries", 236}, {"Data Logging", 146},
};

class TallDialogUnderWindowManager : public ::testing::TestWithParam<TallDialog> {};

}  // namespace

// Each tall dialog of the program, opened again and again over a main window at the top of a
// 1366x768 screen at 150 %, the window manager held up in turns as a busy processor holds it up: it
// comes to rest with its frame on the screen, whether the manager framed it as it came or was held
// up (stopped) while it showed, and is brought back when the manager, long after it was placed,
// puts it half above the screen. Held up, the manager is let go only after a chain of timers of the program's
// loop has outlasted any fixed number of looks; the move comes after another such chain.
TEST_P(TallDialogUnderWindowManager, ComesToRestOnTheScreenHoweverLateTheManagerIs) {
  if (!InChildUnderWindowManager("ZELVIOR_TALL_DIALOG_CHILD")) return;
  const BusyManager busy;
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  QScreen* screen = QApplication::primaryScreen();
  const QRect display(QPoint(0, 0), screen->size() * screen->devicePixelRatio());

  for (int opening = 0; opening < 6; ++opening) {
    const bool heldUp = opening % 2 == 1;
    const std::string where = std::string(GetParam().name) + ", opening " + std::to_string(opening + 1) +
                              (heldUp ? " (the manager held up while it showed)" : "");
    CDialog dialog(GetParam().id, &main.Window());
    ASSERT_TRUE(dialog.Create()) << where;
    QWidget* window = dialog.GetWidget();
    std::optional<HeldManager> held;
    if (heldUp) held.emplace();
    dialog.ShowWindow(SW_SHOW);
    dialog.CenterWindow(&main.Window());
    Timeline seen(window);
    if (held) {
      ASSERT_TRUE(RunTimerChain(40)) << where;
      held->Release();
    }
    ASSERT_TRUE(AwaitRest(probe, window, seen)) << where << ": the display never came to rest: " << seen.Told() << "; " << ManagerState();
    EXPECT_TRUE(display.contains(seen.Last())) << where << ": the frame rests off the screen: " << seen.Told();
    if (opening == 1 && GetParam().id == 168) WriteScreenshot(screen->grabWindow(0).toImage(), "managed_tall_dialog_held_up.png");

    // Long after it was placed, the manager puts it where its title bar is above the screen.
    ASSERT_TRUE(RunTimerChain(40)) << where;
    const qint64 movedAt = seen.Now();
    probe.ManagerMoves(window, QPoint(seen.Last().x(), -seen.Last().height() / 4));
    ASSERT_TRUE(AwaitRest(probe, window, seen))
        << where << ": put above the screen by the manager at " << movedAt << " ms, the display never came to rest: " << seen.Told() << "; "
        << ManagerState();
    EXPECT_TRUE(display.contains(seen.Last()))
        << where << ": put above the screen by the manager at " << movedAt << " ms, the frame rests off the screen: " << seen.Told();
    dialog.DestroyWindow();
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TallDialogUnderWindowManager, ::testing::ValuesIn(kTallDialogs),
                         [](const ::testing::TestParamInfo<TallDialog>& info) { return std::to_string(info.index); });

// The converse: a placed dialog the operator drags with the pointer partly off the screen, its title
// bar still on it, stays where they put it.
TEST(DialogUnderWindowManager, ADialogTheOperatorDragsPartlyOffTheScreenStaysThere) {
  if (!InChildUnderWindowManager("ZELVIOR_DRAGGED_DIALOG_CHILD")) return;
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  CDialog dialog(706, &main.Window());
  ASSERT_TRUE(MakeSmallDialog(dialog, "Dragged by the operator"));
  QWidget* window = dialog.GetWidget();
  dialog.ShowWindow(SW_SHOW);
  dialog.CenterWindow(&main.Window());
  Timeline seen(window);
  ASSERT_TRUE(AwaitRest(probe, window, seen)) << seen.Told();
  // Placed (a chain of timers outlasts the looks of its placing).
  ASSERT_TRUE(RunTimerChain(40));
  const QRect placed = seen.Last();
  const QRect client = OnDisplay(window, false);
  ASSERT_GT(client.top(), placed.top()) << "not framed: " << seen.Told();

  // Pressed on the title bar, moved left by steps until the frame stands partly off the screen, and
  // let go only once the program has heard of the move.
  const QPoint grip(placed.center().x(), (placed.top() + client.top()) / 2);
  const int across = placed.left() + placed.width() / 3;
  probe.PointerTo(grip);
  probe.Button(true);
  for (int step = 1; step <= 10; ++step) {
    probe.PointerTo(grip - QPoint(step * across / 10, 0));
    ASSERT_TRUE(probe.CaughtUp(window));
    seen.Look();
  }
  const bool off = RunQtUntil([&] {
    seen.Look();
    return seen.Last().left() < 0;
  });
  EXPECT_TRUE(off && probe.CaughtUp(window)) << "the drag never took the frame off the screen: " << seen.Told();
  probe.Button(false);
  ASSERT_TRUE(AwaitRest(probe, window, seen)) << seen.Told();
  EXPECT_LT(seen.Last().left(), 0) << "the frame was taken back onto the screen: " << seen.Told();
}

// A dialog the toolkit has moved (the window's own place is then what the manager reads), asked
// once more, late, to stand with the window itself at the screen's top left corner, while the
// manager that frames it is held up: the frame comes with its title bar above the screen, as the
// window was placed, and the dialog is brought whole onto the screen.
TEST(DialogUnderWindowManager, AFrameThatComesAboveTheScreenIsBroughtOntoIt) {
  if (!InChildUnderWindowManager("ZELVIOR_CORNER_DIALOG_CHILD")) return;
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  QScreen* screen = QApplication::primaryScreen();
  const QRect display(QPoint(0, 0), screen->size() * screen->devicePixelRatio());
  CDialog dialog(708, &main.Window());
  ASSERT_TRUE(MakeSmallDialog(dialog, "Asked into the corner"));
  QWidget* window = dialog.GetWidget();
  HeldManager held;
  dialog.ShowWindow(SW_SHOW);
  const QRect room = screen->availableGeometry();
  window->move(room.center() - QPoint(window->width() / 2, window->height() / 2));
  ASSERT_TRUE(RunQtPosted());
  probe.WindowAsksToStandAt(window, QPoint(0, 0));
  Timeline seen(window);
  held.Release();
  ASSERT_TRUE(AwaitRest(probe, window, seen)) << "the display never came to rest: " << seen.Told();
  EXPECT_GT(seen.Last().height(), OnDisplay(window, false).height()) << "never framed: " << seen.Told();
  EXPECT_TRUE(display.contains(seen.Last())) << "the frame rests off the screen: " << seen.Told();
}

namespace {

struct LateFrame {
  const char* name;
  int timers;   // the chain of the program's timers the manager is held up for
  bool bottom;  // the dialog asked to stand in the screen's bottom right corner, else at its top
};

void PrintTo(const LateFrame& c, std::ostream* os) { *os << c.name; }

// Held up longer than the looks of a placing last counted from the show (40 timers), the frame
// that then comes round a dialog in the bottom right corner stands out of the screen; held up
// longer than a placing waits for the frame at all (220 timers), the frame's title bar comes above
// the screen round a dialog at its top.
const LateFrame kLateFrames[] = {
    {"framed after 40 timers in the bottom right corner", 40, true},
    {"framed after 220 timers at the top", 220, false},
};

class LateFrameUnderWindowManager : public ::testing::TestWithParam<LateFrame> {};

}  // namespace

// A window manager held up (stopped) while a dialog shows, and let go only after a chain of timers
// of the program's loop: the dialog is fitted to the frame the manager then puts round it, which
// would stand out of the screen where the dialog asked to stand.
TEST_P(LateFrameUnderWindowManager, TheDialogIsFittedToItsFrameAsItComes) {
  if (!InChildUnderWindowManager("ZELVIOR_LATE_FRAME_CHILD")) return;
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  QScreen* screen = QApplication::primaryScreen();
  const QRect room = screen->availableGeometry();
  const QRect display(QPoint(0, 0), screen->size() * screen->devicePixelRatio());
  CDialog dialog(707, &main.Window());
  ASSERT_TRUE(MakeSmallDialog(dialog, "Framed late"));
  QWidget* window = dialog.GetWidget();
  HeldManager held;
  dialog.ShowWindow(SW_SHOW);
  if (GetParam().bottom) window->move(room.right() + 1 - window->width(), room.bottom() + 1 - window->height());
  else window->move(room.center().x() - window->width() / 2, room.top());
  Timeline seen(window);
  ASSERT_TRUE(RunTimerChain(GetParam().timers));
  held.Release();
  ASSERT_TRUE(AwaitRest(probe, window, seen)) << "the display never came to rest: " << seen.Told();
  EXPECT_GT(seen.Last().height(), OnDisplay(window, false).height()) << "never framed: " << seen.Told();
  EXPECT_TRUE(display.contains(seen.Last())) << "the frame rests off the screen: " << seen.Told();
}

INSTANTIATE_TEST_SUITE_P(Holds, LateFrameUnderWindowManager, ::testing::ValuesIn(kLateFrames),
                         [](const ::testing::TestParamInfo<LateFrame>& info) { return std::to_string(info.index); });

namespace {

// A dialog that comes back centred over its window each time it shows.
class RecentringDialog : public CDialog {
 public:
  using CDialog::CDialog;
  bool RecentresWhenShown() const override { return true; }
};

// How a dialog shown once, moved and hidden is centred as it shows again: by itself, as it comes
// back over its window each time, or by the program, which centres it and then shows it.
struct ShownAgain {
  const char* name;
  bool byItself;
};

void PrintTo(const ShownAgain& c, std::ostream* os) { *os << c.name; }

const ShownAgain kShownAgain[] = {
    {"centred by itself as it shows", true},
    {"centred by the program, then shown", false},
};

class ShownAgainUnderWindowManager : public ::testing::TestWithParam<ShownAgain> {};

}  // namespace

// A dialog shown, moved by the window manager and hidden, whose manager told the program of its
// last move while the old frame's edges still stood, and only after that that the frame was gone:
// centred as it shows again, it comes with its frame centred over its window, not a frame's width
// off by the edges of a frame it no longer has.
TEST_P(ShownAgainUnderWindowManager, ComesCentredWhateverTheManagerLastToldOfItsOldFrame) {
  if (!InChildUnderWindowManager("ZELVIOR_SHOWN_AGAIN_CHILD")) return;
  DisplayProbe probe;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  RecentringDialog recentring(709, &main.Window());
  CDialog plain(709, &main.Window());
  CDialog& dialog = GetParam().byItself ? recentring : plain;
  ASSERT_TRUE(MakeSmallDialog(dialog, "Shown again"));
  QWidget* window = dialog.GetWidget();
  dialog.ShowWindow(SW_SHOW);
  Timeline first(window);
  ASSERT_TRUE(AwaitRest(probe, window, first)) << "the display never came to rest: " << first.Told();
  const QRect framed = first.Last();
  const QRect inside = OnDisplay(window, false);
  ASSERT_GT(inside.top(), framed.top()) << "never framed: " << first.Told();
  const QMargins edges(inside.left() - framed.left(), inside.top() - framed.top(), framed.right() - inside.right(),
                       framed.bottom() - inside.bottom());

  probe.ManagerMoves(window, QPoint(10, 10));
  ASSERT_TRUE(AwaitRest(probe, window, first)) << "moved, the display never came to rest: " << first.Told();
  dialog.ShowWindow(SW_HIDE);
  ASSERT_TRUE(probe.CaughtUp(window) && !FramedOnDisplay(window)) << "hidden, the manager never let the window go";
  // The manager's word in that order: the window's move while the frame's edges still stood, then
  // that the frame is gone.
  probe.ManagerTellsFrameEdges(window, edges);
  ASSERT_TRUE(probe.CaughtUp(window));
  probe.WindowAsksToStandAt(window, QPoint(20, 20));
  ASSERT_TRUE(probe.CaughtUp(window));
  probe.ManagerTellsFrameEdges(window, QMargins());
  ASSERT_TRUE(probe.CaughtUp(window));

  if (!GetParam().byItself) dialog.CenterWindow(&main.Window());
  dialog.ShowWindow(SW_SHOW);
  Timeline again(window);
  ASSERT_TRUE(AwaitRest(probe, window, again)) << "shown again, the display never came to rest: " << again.Told();
  const QRect over = OnDisplay(main.Window().GetWidget(), true);
  const QPoint centred = over.center() - QPoint(again.Last().width() / 2, again.Last().height() / 2);
  constexpr int kRoundingPixels = 3;
  EXPECT_TRUE(std::abs(again.Last().left() - centred.x()) <= kRoundingPixels && std::abs(again.Last().top() - centred.y()) <= kRoundingPixels)
      << "its frame rests at " << RectText(again.Last()) << ", not centred at " << centred.x() << "," << centred.y() << " over its window at "
      << RectText(over) << ": " << again.Told();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ShownAgainUnderWindowManager, ::testing::ValuesIn(kShownAgain),
                         [](const ::testing::TestParamInfo<ShownAgain>& info) { return std::to_string(info.index); });

namespace {

// How the window manager came to tell the edges of a frame of the kind before.
struct KindBefore {
  const char* name;
  bool framed;  // it framed a dialog of the kind; else it only answered, late, the program's asking
};

void PrintTo(const KindBefore& c, std::ostream* os) { *os << c.name; }

const KindBefore kKindsBefore[] = {
    {"a dialog of its kind framed before", true},
    {"a dialog of its kind taken away before the manager framed it", false},
};

class LateExtentsUnderWindowManager : public ::testing::TestWithParam<KindBefore> {};

}  // namespace

// A dialog shown for the first time while the window manager is held up (stopped) longer than the
// program waits for the manager to tell the edges of the frame it will get, after another dialog of
// the same kind of frame (a title and a close box, a fixed size) was shown while the manager was
// held up too: framed then, or taken away before the manager framed it, the manager answering the
// program's asking late. The dialog is placed by the edges the manager gave the other, not by a
// guess from the main window's frame (which is resizable, and has a grip at its bottom), and comes,
// centred over its window, exactly where it comes when it is shown again.
TEST_P(LateExtentsUnderWindowManager, AFirstShowingComesWhereLaterOnesCome) {
  if (!InChildUnderWindowManager("ZELVIOR_LATE_EXTENTS_CHILD")) return;
  DisplayProbe probe;
  RootWatch watch;
  ManagedMain main(probe);
  ASSERT_TRUE(main.Framed()) << "the window manager framed no main window: " << main.Told();
  // The places of a showing, from its mapping on, once the display is at rest; where late, the
  // manager held up past any wait of the program's for the frame's edges: the chain of the
  // program's timers runs only once the showing has returned.
  const auto showing = [&](CDialog& dialog, bool late) {
    QWidget* window = dialog.GetWidget();
    watch.Forget();
    std::optional<HeldManager> held;
    if (late) held.emplace();
    dialog.ShowWindow(SW_SHOW);
    if (late) {
      EXPECT_TRUE(RunTimerChain(20));
      held->Release();
    }
    Timeline seen(window);
    EXPECT_TRUE(AwaitRest(probe, window, seen)) << "the display never came to rest: " << seen.Told();
    return watch.FramePlaces(window);
  };
  const auto hide = [&](CDialog& dialog) {
    dialog.ShowWindow(SW_HIDE);
    return probe.CaughtUp(dialog.GetWidget()) && !FramedOnDisplay(dialog.GetWidget());
  };

  CDialog before(710, &main.Window());
  ASSERT_TRUE(MakeSmallDialog(before, "Shown before"));
  if (GetParam().framed) {
    ASSERT_FALSE(showing(before, true).empty()) << "the manager never framed the dialog shown before";
  } else {
    HeldManager held;
    before.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunTimerChain(20));
    before.ShowWindow(SW_HIDE);
    held.Release();
  }
  ASSERT_TRUE(hide(before)) << "hidden, the manager never let it go";

  RecentringDialog dialog(711, &main.Window());
  ASSERT_TRUE(MakeSmallDialog(dialog, "Framed late the first time"));
  const std::vector<QRect> first = showing(dialog, true);
  ASSERT_TRUE(hide(dialog)) << "hidden, the manager never let it go";
  const std::vector<QRect> again = showing(dialog, false);
  ASSERT_FALSE(first.empty() || again.empty()) << "a showing's frame was not heard coming";
  const auto told = [](const std::vector<QRect>& places) {
    std::string text;
    for (const QRect& p : places) text += " " + RectText(p);
    return text;
  };
  EXPECT_TRUE(first.front().topLeft() == again.front().topLeft())
      << "its first frame came at" << told(first) << ", the next one at" << told(again) << " over the main window at "
      << RectText(OnDisplay(main.Window().GetWidget(), true));
  EXPECT_EQ(first.size(), 1U) << "its first frame was seen to move:" << told(first);
}

INSTANTIATE_TEST_SUITE_P(KindsBefore, LateExtentsUnderWindowManager, ::testing::ValuesIn(kKindsBefore),
                         [](const ::testing::TestParamInfo<KindBefore>& info) { return std::to_string(info.index); });
