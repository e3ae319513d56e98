#pragma once

// The operator's session before a dialog's first opening under a window manager: the main window
// shown, its splash come and closed (or gone by its time, where the manager was too slow to show
// it), the window maximised, restored, and every view the navigator lists shown once from it.

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <optional>

#include "app/Catalogue.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/ManagerHold.h"

// Whether the program showed a window, told by its show event however soon it took it away again.
class ShownWatch : public QObject {
 public:
  explicit ShownWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }
  ~ShownWatch() override { m_window->removeEventFilter(this); }
  ShownWatch(const ShownWatch&) = delete;
  ShownWatch& operator=(const ShownWatch&) = delete;
  bool eventFilter(QObject* watched, QEvent* event) override {
    m_bShown = m_bShown || (watched == m_window && event->type() == QEvent::Show);
    return false;
  }
  bool Shown() const { return m_bShown; }

 private:
  QWidget* m_window;
  bool m_bShown = false;
};

class WindowManagerSessionFixture : public MainFrameFixture {
 protected:
  // The session before the dialogs: the window shown, maximised, restored, and every view the
  // navigator lists shown once from it; each step once the display has taken it in.
  // Where the manager is held up (stopped) from the main window's showing until the splash's time
  // is over, it shows neither in that time, as a manager on a busy machine may not.
  void RunSession(DisplayProbe& probe, bool managerHeldThroughTheSplash = false) {
    BuildFrame();
    QWidget* window = frame->GetWidget();
    const ShownWatch splashShown(frame->GetSplash().GetWidget());
    {
      std::optional<HeldManager> held;
      if (managerHeldThroughTheSplash) held.emplace();
      frame->ShowWindow(SW_SHOW);
      if (held) {
        ASSERT_TRUE(RunEventsUntil([&] { return frame->GetSplashTicks() == 0; })) << "the splash's clock never ran out";
      }
    }
    ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(window); })) << "the manager never framed the main window";
    // The splash comes once the main window stands framed, and goes on the third tick of the
    // program's clock whether or not the manager has put it on the screen by then: a slow manager
    // may rightly never show it. Once it came the operator puts it away; they do not wait for its end.
    QWidget* splash = frame->GetSplash().GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(splash) || frame->GetSplashTicks() == 0; }))
        << "the splash neither came nor ran out its time";
    if (!FramedOnDisplay(splash)) ChildNote("the manager did not put the splash on the screen within its time; the session went on without it");
    frame->GetSplash().ShowWindow(SW_HIDE);
    m_bSplashShown = splashShown.Shown();
    ASSERT_TRUE(RunEventsUntil([&] { return DisplayActiveWindow() == static_cast<xcb_window_t>(window->winId()); }) && probe.CaughtUp(window))
        << "the splash gone, the main window never became active";
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(RunEventsUntil([&] { return window->isMaximized(); }) && probe.CaughtUp(window));
    frame->ShowWindow(SW_RESTORE);
    ASSERT_TRUE(RunEventsUntil([&] { return !window->isMaximized(); }) && probe.CaughtUp(window));
    for (const CatalogueRow& row : frame->GetCatalogue()) {
      if (!row.IsView() || !row.item) continue;
      frame->GetTaskPanel().ClickItem(row.item);
      for (const auto& view : frame->GetViews()) {
        if (view->GetViewId() != row.id) continue;
        ASSERT_TRUE(RunEventsUntil([&] { return view->GetWidget()->isVisible(); })) << view->GetTitle().toStdString() << " never showed";
      }
    }
    ASSERT_TRUE(probe.CaughtUp(window));
  }

  // Whether the program showed the splash in the session: a window of the dialogs' kind of frame
  // (a title and a close box, a fixed size) it asked the manager to frame.
  bool SplashShown() const { return m_bSplashShown; }

 private:
  bool m_bSplashShown = false;
};
