#include "io/TVXVeviROPortDevices.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"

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

void RegisterVeviROPortDevices() {
  RegisterVeviRODeviceType(DEVICE_TYPE_COM, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceCOMPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_POLLING, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODevicePollingPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_ETHERNET, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceEthernet>();
  });
}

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
    PostMessage(hWnd, WM_TVX_LINK_LOST, static_cast<WPARAM>(static_cast<std::uint32_t>(nDevice)),
                static_cast<LPARAM>(nError));
  }
}
