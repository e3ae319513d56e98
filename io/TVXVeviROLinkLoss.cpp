/*
 * Keeps one process-wide list of window handles and posts a message to each of them when a link
 * ends. Adding, removing and notifying all hold the list's mutex, so they may run on different
 * threads.
 */
#include "io/TVXVeviROLinkLoss.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct LinkLossWindows {
  std::mutex mutex;
  std::vector<HWND> windows;
};

LinkLossWindows& LossWindows() {
  static LinkLossWindows windows;
  return windows;
}

}  // namespace

void AddLinkLossWindow(HWND hWnd) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  if (std::find(list.windows.begin(), list.windows.end(), hWnd) == list.windows.end()) list.windows.push_back(hWnd);
}

void RemoveLinkLossWindow(HWND hWnd) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  list.windows.erase(std::remove(list.windows.begin(), list.windows.end(), hWnd), list.windows.end());
}

void NotifyLinkLost(int nDevice, int nError) {
  LinkLossWindows& list = LossWindows();
  std::lock_guard lock(list.mutex);
  for (const HWND hWnd : list.windows) {
    // Going through uint32 stops a negative handle from sign-extending in a 64-bit WPARAM: -1
    // arrives as 0xFFFFFFFF.
    PostMessage(hWnd, WM_TVX_LINK_LOST, static_cast<WPARAM>(static_cast<std::uint32_t>(nDevice)),
                static_cast<LPARAM>(nError));
  }
}
