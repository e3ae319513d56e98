#pragma once
// Serial devices coming and going: the kernel's device events for terminal devices, read through
// udev's monitor on the GUI loop, reach a window as WM_DEVICECHANGE:
//   wParam DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE,
//   lParam the address of a DEV_BROADCAST_PORT naming the device path ("/dev/ttyUSB0"), valid
//          only during the call (the message is sent, never posted).
// Without udev (no netlink socket in a container, say) the monitor stays quiet and says so once.

#include <memory>
#include <string>

#include "toolkit/Wnd.h"

inline constexpr UINT WM_DEVICECHANGE = 0x0219;

inline constexpr WPARAM DBT_CONFIGCHANGED = 0x0018;
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr WPARAM DBT_DEVICETYPESPECIFIC = 0x8005;

inline constexpr DWORD DBT_DEVTYP_PORT = 3;

// The device a notice is about: a port and its device path.
struct DEV_BROADCAST_PORT {
  DWORD dbcp_devicetype = DBT_DEVTYP_PORT;
  std::string dbcp_name;
};

// What a udev event becomes: the notice code (0 for events the dialogs ignore) and the port.
struct SDeviceChange {
  WPARAM nEvent = 0;
  DEV_BROADCAST_PORT port;
};
SDeviceChange TranslateDeviceEvent(const std::string& action, const std::string& devNode);

class CDeviceChangeMonitor {
 public:
  // Starts watching for the window; the window must outlive the monitor.
  explicit CDeviceChangeMonitor(CWnd* target);
  ~CDeviceChangeMonitor();
  CDeviceChangeMonitor(const CDeviceChangeMonitor&) = delete;
  CDeviceChangeMonitor& operator=(const CDeviceChangeMonitor&) = delete;

  // Whether the kernel's events reach the monitor.
  bool IsWatching() const;

 private:
  void OnReadable();

  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
  CWnd* m_pTarget;
};
