#pragma once

// The operator's session before a dialog's first opening under a window manager: the main window
// shown, its splash come and closed, the window maximised, restored, and every view the navigator
// lists shown once from it.

#include <gtest/gtest.h>

#include <QWidget>

#include "app/Catalogue.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/DisplayProbe.h"

class WindowManagerSessionFixture : public MainFrameFixture {
 protected:
  // The session before the dialogs: the window shown, maximised, restored, and every view the
  // navigator lists shown once from it; each step once the display has taken it in.
  void RunSession(DisplayProbe& probe) {
    BuildFrame();
    QWidget* window = frame->GetWidget();
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(window); })) << "the manager never framed the main window";
    // The splash comes once the main window stands framed; the operator does not wait for its end.
    QWidget* splash = frame->GetSplash().GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(splash); })) << "the splash never came";
    frame->GetSplash().ShowWindow(SW_HIDE);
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
};
