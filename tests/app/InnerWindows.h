#pragma once
// The windows that open from inside others (a view's pane, a loader, a dialog's own dialog), and
// only when a receiver or a load is there, for the tests that walk every window a user can reach.

#include <functional>
#include <vector>

class CMainFrame;
class TempDir;

struct InnerWindow {
  const char* name;
  // Opens the window as the program opens it (its object made or shown the same way); a modal one
  // runs its loop until it is ended.
  std::function<void()> open;
};

// Every inner window of the frame (advanced mode); files they are opened with are written in dir.
std::vector<InnerWindow> InnerWindows(CMainFrame& frame, const TempDir& dir);
