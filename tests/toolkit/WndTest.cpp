/*
 * Checks the toolkit's window class from outside: messages across threads, timers, destruction,
 * visibility, command routing and scroll bars. The tests create their windows, register handlers
 * that record what they receive in local variables, drive the window by calls or through its Qt
 * widget, and compare the records. Sent messages and scroll actions are checked as soon as the
 * call returns. Posted ones need the GUI thread's loop to run, which happens in RunQtUntil or
 * inside a modal box.
 */
#include "toolkit/Wnd.h"

#include "platform/MessageBox.h"
#include "QtPump.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;

TEST(Wnd, MessagesPostedFromAWorkerReachTheHandlerOnTheGuiThreadInOrder) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, 0, QRect(0, 0, 50, 50), false));
  std::vector<WPARAM> received;
  bool onGuiThread = true;
  wnd.OnMessage(WM_TEST, [&](WPARAM w, LPARAM) {
    received.push_back(w);
    // Once false, the flag stays false, so a single delivery on another thread is enough to fail
    // the test.
    onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    return 0;
  });
  const HWND target = wnd.GetSafeHwnd();
  std::thread worker([target] {
    for (WPARAM i = 0; i < 200; ++i) ::PostMessage(target, WM_TEST, i, 0);
  });
  // Joining before the loop runs is possible because posting does not wait for the handler. It
  // also means all 200 messages are queued before the wait begins.
  worker.join();
  // An ASSERT, because the loop below indexes 200 elements and must not run on a shorter vector.
  ASSERT_TRUE(RunQtUntil([&] { return received.size() == 200; }));
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(received[i], i);
  EXPECT_TRUE(onGuiThread);
}

TEST(Wnd, AnExceptionEscapingAHandlerCostsOnlyItsMessage) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, 0, QRect(), false));
  std::vector<WPARAM> handled;
  wnd.OnMessage(WM_TEST, [&](WPARAM w, LPARAM) -> LRESULT {
    if (w == 1) throw std::runtime_error("broken packet");
    handled.push_back(w);
    return 0;
  });
  for (WPARAM i = 0; i < 3; ++i) wnd.PostMessage(WM_TEST, i, 0);
  // Message 1 throws before it is recorded, so two entries are all that can come. The arrival of 2
  // shows that the queue went on after the exception.
  ASSERT_TRUE(RunQtUntil([&] { return handled.size() == 2; }));
  EXPECT_EQ(handled, (std::vector<WPARAM>{0, 2}));
  EXPECT_TRUE(wnd.IsWindow());
}

TEST(Wnd, MessagesSentFromAWorkerAreAnsweredByTheGuiThread) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, 0, QRect(), false));
  // The answer carries both the argument and the thread: 20 gives 20 * 2 + 1 = 41 on the GUI
  // thread and 40 on any other.
  wnd.OnMessage(WM_TEST, [&](WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2 + (QThread::currentThread() == qApp->thread())); });
  std::atomic<LRESULT> answer{-1};
  const HWND target = wnd.GetSafeHwnd();
  std::thread worker([&] { answer = ::SendMessage(target, WM_TEST, 20, 0); });
  // The loop must run before the join: the worker is blocked in SendMessage until this thread
  // answers, so joining first would deadlock. The check is an EXPECT because returning early would
  // destroy a joinable thread, which ends the program. The handler yields 40 or 41, so -1 can only
  // mean that no answer has come yet.
  EXPECT_TRUE(RunQtUntil([&] { return answer != -1; }));
  worker.join();
  EXPECT_EQ(answer, 41);
}

TEST(Wnd, TimersAndPostedMessagesKeepFlowingUnderAModalMessageBox) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, 0, QRect(0, 0, 50, 50), false));
  int ticks = 0, posted = 0;
  wnd.OnMessage(WM_TEST, [&](WPARAM, LPARAM) { return ++posted, 0; });
  wnd.OnMessage(WM_TIMER, [&](WPARAM id, LPARAM) {
    if (id != 7) return 0;
    // Equality, not at least: the timer may tick again before the box is gone, and the button is
    // to be clicked once.
    if (++ticks == 3) {
      // The box is still open: close it as the user would, with its button.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box) box->defaultButton()->click();
    }
    return 0;
  });
  ASSERT_EQ(wnd.SetTimer(7, 20), 7u);
  const HWND target = wnd.GetSafeHwnd();
  std::thread worker([target] { ::PostMessage(target, WM_TEST, 0, 0); });
  // This call blocks in the box's own loop. Only the timer handler above closes the box, so a
  // timer that stopped under a modal window would leave the test waiting here.
  const int answer = MessageBox(wnd.GetSafeHwnd(), "Waiting", "Test", MB_OKCANCEL | MB_ICONWARNING);
  worker.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_GE(ticks, 3);
  // The worker's message may have been handled while the box was open or may still be queued;
  // either way it must be counted exactly once.
  EXPECT_TRUE(RunQtUntil([&] { return posted == 1; }));
  wnd.KillTimer(7);
}

TEST(Wnd, DestructionAnnouncesItselfAndKillsTheHandle) {
  // The parent lives on the heap so that it can be destroyed while the child object, on the stack,
  // still exists and can be asked about its lost window.
  auto parent = std::make_unique<CWnd>();
  ASSERT_TRUE(parent->Create(nullptr, 0, QRect(0, 0, 80, 80), false));
  CWnd child;
  ASSERT_TRUE(child.Create(parent.get(), 1234, QRect(0, 0, 10, 10)));
  EXPECT_EQ(parent->GetDlgItem(1234), &child);
  EXPECT_EQ(child.GetParent(), parent.get());
  int destroyed = 0;
  bool handleAliveDuringDestroy = false;
  parent->OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) { return ++destroyed, 0; });
  child.OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) {
    handleAliveDuringDestroy = CWnd::FromHandle(child.GetSafeHwnd()) == &child;
    return ++destroyed, 0;
  });
  // The handles are copied while both windows live, since the checks after the reset need the old
  // values and the parent object is gone by then.
  const HWND parentHandle = parent->GetSafeHwnd(), childHandle = child.GetSafeHwnd();
  parent.reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(handleAliveDuringDestroy);
  EXPECT_FALSE(child.IsWindow());
  EXPECT_FALSE(::IsWindow(parentHandle));
  EXPECT_FALSE(::IsWindow(childHandle));
  EXPECT_FALSE(::PostMessage(childHandle, WM_TEST, 0, 0));
  EXPECT_EQ(CWnd::FromHandle(childHandle), nullptr);
}

TEST(Wnd, ShowHideEnableTitleAndReparenting) {
  CWnd top, other, child;
  ASSERT_TRUE(top.Create(nullptr, 0, QRect(0, 0, 100, 100), false));
  ASSERT_TRUE(other.Create(nullptr, 0, QRect(0, 0, 100, 100), false));
  ASSERT_TRUE(child.Create(&top, 5, QRect(1, 2, 30, 40)));
  std::vector<WPARAM> shows;
  top.OnMessage(WM_SHOWWINDOW, [&](WPARAM w, LPARAM) { return shows.push_back(w), 0; });
  top.ShowWindow(SW_SHOW);
  EXPECT_TRUE(top.IsWindowVisible());
  EXPECT_TRUE(child.IsWindowVisible());
  top.ShowWindow(SW_HIDE);
  EXPECT_FALSE(top.IsWindowVisible());
  EXPECT_EQ(shows, (std::vector<WPARAM>{TRUE, FALSE}));
  top.SetWindowText("Title");
  EXPECT_EQ(top.GetWindowText(), "Title");
  child.EnableWindow(FALSE);
  EXPECT_FALSE(child.IsWindowEnabled());
  EXPECT_EQ(child.SetParent(&other), &top);
  EXPECT_EQ(child.GetParent(), &other);
  EXPECT_EQ(other.GetDlgItem(5), &child);
  EXPECT_EQ(top.GetDlgItem(5), nullptr);
  EXPECT_EQ(child.GetWindowRect().size(), QSize(30, 40));
  // The round trip holds wherever the desktop places the window, so no absolute screen position is
  // assumed.
  EXPECT_EQ(child.ScreenToClient(child.ClientToScreen(QPoint(3, 4))), QPoint(3, 4));
  {
    // The inner scope destroys this window before the last check, which needs it gone.
    CWnd main;
    main.Create(nullptr, 0, QRect(), false);
    AfxSetMainWnd(&main);
    EXPECT_EQ(AfxGetMainWnd(), &main);
  }
  EXPECT_EQ(AfxGetMainWnd(), nullptr);  // a main window that went is forgotten
}

// A window made hidden stays hidden when its parent shows: it takes neither a place on the screen
// nor the clicks there, which reach whatever lies under it.
TEST(Wnd, AWindowMadeHiddenStaysHiddenWhenItsParentShows) {
  CWnd top, hidden, shown;
  ASSERT_TRUE(top.Create(nullptr, 0, QRect(0, 0, 200, 100), false));
  ASSERT_TRUE(hidden.Create(&top, 0, QRect(), false));
  ASSERT_TRUE(shown.Create(&top, 0, QRect(120, 0, 50, 50)));
  top.ShowWindow(SW_SHOW);
  EXPECT_TRUE(shown.IsWindowVisible());
  EXPECT_FALSE(hidden.IsWindowVisible());
  // The shown child starts at x = 120, so at (10, 10) only the hidden one could be found.
  EXPECT_EQ(top.GetWidget()->childAt(QPoint(10, 10)), nullptr) << "a hidden window takes the clicks at the corner";
  hidden.ShowWindow(SW_SHOW);
  EXPECT_TRUE(hidden.IsWindowVisible());
}

TEST(Wnd, CommandsAndNotificationsFindTheirHandlers) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, 0, QRect(), false));
  std::vector<std::string> calls;
  wnd.OnCommand(100, [&] { calls.push_back("cmd100"); });
  wnd.OnCommandRange(200, 210, [&](UINT id) { calls.push_back("range" + std::to_string(id)); });
  wnd.OnControl(EN_CHANGE, 300, [&] { calls.push_back("change300"); });
  wnd.OnNotify(NM_DBLCLK, 400, [&](NMHDR* n) { calls.push_back("dbl" + std::to_string(n->idFrom)); return 5; });
  wnd.OnCommand(100, [&] { calls.push_back("cmd100-derived"); });  // a later map entry wins
  wnd.SendCommand(100);
  // The low word is the command's id and the high word the notification code, 1 for an
  // accelerator. It must reach the same handler as SendCommand, hence two equal entries in the
  // expected list.
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(100, 1), 0);  // the accelerator path
  wnd.SendCommand(205);
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(300, EN_CHANGE), 0);
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(301, EN_CHANGE), 0);  // no handler: ignored
  NMHDR header{wnd.GetSafeHwnd(), 400, NM_DBLCLK};
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&header)), 5);
  EXPECT_EQ(calls, (std::vector<std::string>{"cmd100-derived", "cmd100-derived", "range205", "change300", "dbl400"}));
}

TEST(Wnd, ScrollBarsReportTheUsersScrollingAndScrollTheChildren) {
  CWnd view, child;
  ASSERT_TRUE(view.Create(nullptr, 0, QRect(0, 0, 200, 100), false));
  ASSERT_TRUE(child.Create(&view, 0, QRect(10, 10, 50, 50)));
  std::vector<UINT> codes;
  view.OnMessage(WM_VSCROLL, [&](WPARAM w, LPARAM) {
    codes.push_back(LOWORD(w));
    if (LOWORD(w) == SB_LINEDOWN) {
      // The handler does both halves of a scroll: this moves the bar's position, and ScrollWindow
      // moves the children. One line down takes the position from 0 to 4 and the child from y = 10
      // to 6.
      view.SetScrollPos(SB_VERT, view.GetScrollPos(SB_VERT) + 4);
      view.ScrollWindow(0, -4);
    }
    return 0;
  });
  view.SetScrollInfo(SB_VERT, 0, 400, 40, 0);
  // An empty range leaves nothing to scroll, so the horizontal bar is expected to be hidden once
  // the window shows.
  view.SetScrollInfo(SB_HORZ, 0, 0, 0, 0);
  view.ShowWindow(SW_SHOW);
  auto* bar = view.GetWidget()->findChild<QScrollBar*>("vscroll");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(view.GetWidget()->findChild<QScrollBar*>("hscroll")->isVisible());
  // QRect::right() is the last column inside the rectangle, so 199 means flush with the edge of
  // the 200 pixel wide window.
  EXPECT_EQ(bar->geometry().right(), 199);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(codes, std::vector<UINT>{SB_LINEDOWN});
  EXPECT_EQ(view.GetScrollPos(SB_VERT), 4);
  EXPECT_EQ(child.GetWidget()->pos(), QPoint(10, 6));
  EXPECT_EQ(bar->pos().y(), 0);  // the bars themselves stay put
}

// Dragging the thumb: it follows the pointer while the window is told where it is, and where it was
// let go is where the window scrolls to; a window that does not move it puts the thumb back.
TEST(Wnd, AThumbDraggedFollowsThePointerAndIsReportedWhereItIsLetGo) {
  CWnd view;
  ASSERT_TRUE(view.Create(nullptr, 0, QRect(0, 0, 200, 100), false));
  std::vector<std::pair<UINT, int>> reports;
  bool follow = true;
  view.OnMessage(WM_VSCROLL, [&](WPARAM w, LPARAM) {
    reports.emplace_back(LOWORD(w), static_cast<int>(HIWORD(w)));
    // Only the release moves the window's position. The tracking reports are just recorded, so the
    // thumb has to follow the pointer without the handler's help.
    if (follow && LOWORD(w) == SB_THUMBPOSITION) view.SetScrollPos(SB_VERT, HIWORD(w));
    return 0;
  });
  view.SetScrollInfo(SB_VERT, 0, 400, 40, 0);
  view.ShowWindow(SW_SHOW);
  auto* bar = view.GetWidget()->findChild<QScrollBar*>("vscroll");
  ASSERT_NE(bar, nullptr);
  for (const bool moves : {true, false}) {
    SCOPED_TRACE(moves ? "the window scrolls" : "the window stays");
    follow = moves;
    reports.clear();
    const int before = view.GetScrollPos(SB_VERT);
    // Pressing, moving and releasing the slider through Qt stands for the mouse: two moves must
    // give two tracking reports, and the release one final report at 230.
    bar->setSliderDown(true);
    bar->setSliderPosition(150);
    bar->setSliderPosition(230);
    EXPECT_EQ(bar->sliderPosition(), 230);  // the thumb is where the pointer is
    bar->setSliderDown(false);
    EXPECT_EQ(reports, (std::vector<std::pair<UINT, int>>{{SB_THUMBTRACK, 150}, {SB_THUMBTRACK, 230}, {SB_THUMBPOSITION, 230}}));
    EXPECT_EQ(view.GetScrollPos(SB_VERT), moves ? 230 : before);
    EXPECT_EQ(bar->sliderPosition(), view.GetScrollPos(SB_VERT));
    // Back to 0, so that in the second pass a thumb put back (0) differs from one left where it
    // was dropped (230).
    if (moves) view.SetScrollPos(SB_VERT, 0);
  }
}

}  // namespace
