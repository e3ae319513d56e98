/*
 * Turns udev events for tty devices into WM_DEVICECHANGE messages sent to one window. The
 * constructor builds the udev context, the monitor and a socket notifier on the monitor's
 * descriptor; each activation then runs OnReadable, which translates the waiting events and sends
 * those with a notice code. The notifier exists only when every set-up step succeeded, so it
 * doubles as the sign that events are followed.
 */
#include "dialogs/DeviceChangeMonitor.h"

#include <libudev.h>

#include <QSocketNotifier>

#include <cstdio>

namespace {

// Said once per process: a machine without udev events stays without them.
void ReportNoEvents() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "Serial devices are not followed: the kernel's device events cannot be read here.\n");
}

}  // namespace

SDeviceChange TranslateDeviceEvent(const std::string& action, const std::string& devNode) {
  SDeviceChange change;
  if (devNode.empty()) return change;
  if (action == "add") change.nEvent = DBT_DEVICEARRIVAL;
  else if (action == "remove") change.nEvent = DBT_DEVICEREMOVECOMPLETE;
  else if (action == "change") change.nEvent = DBT_DEVICETYPESPECIFIC;
  // Filled for other actions too: "bind" on a node keeps nEvent 0, and OnReadable drops it.
  change.port.dbcp_name = devNode;
  return change;
}

struct CDeviceChangeMonitor::Impl {
  udev* pUdev = nullptr;
  udev_monitor* pMonitor = nullptr;
  std::unique_ptr<QSocketNotifier> notifier;

  // Users go before what they use: the notifier watches the monitor's descriptor, so it ends
  // before the monitor is released.
  ~Impl() {
    notifier.reset();
    if (pMonitor) udev_monitor_unref(pMonitor);
    if (pUdev) udev_unref(pUdev);
  }
};

CDeviceChangeMonitor::CDeviceChangeMonitor(CWnd* target) : m_pImpl(std::make_unique<Impl>()), m_pTarget(target) {
  Impl& impl = *m_pImpl;
  impl.pUdev = udev_new();
  if (impl.pUdev) impl.pMonitor = udev_monitor_new_from_netlink(impl.pUdev, "udev");
  if (!impl.pMonitor || udev_monitor_filter_add_match_subsystem_devtype(impl.pMonitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(impl.pMonitor) < 0) {
    ReportNoEvents();
    return;
  }
  const int descriptor = udev_monitor_get_fd(impl.pMonitor);
  if (descriptor < 0) {
    ReportNoEvents();
    return;
  }
  impl.notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
  // The notifier is also the connection's context, so the captured pointer is not used once Impl
  // is gone.
  QObject::connect(impl.notifier.get(), &QSocketNotifier::activated, impl.notifier.get(), [this] { OnReadable(); });
}

CDeviceChangeMonitor::~CDeviceChangeMonitor() = default;

bool CDeviceChangeMonitor::IsWatching() const { return m_pImpl->notifier != nullptr; }

void CDeviceChangeMonitor::OnReadable() {
  // Each readable turn carries one event; take every one that is waiting.
  while (udev_device* device = udev_monitor_receive_device(m_pImpl->pMonitor)) {
    const char* action = udev_device_get_action(device);
    const char* node = udev_device_get_devnode(device);
    const SDeviceChange change = TranslateDeviceEvent(action ? action : "", node ? node : "");
    // The strings from udev belong to the device; change holds its own copy of the path, so the
    // device can go first.
    udev_device_unref(device);
    if (change.nEvent != 0 && m_pTarget && m_pTarget->IsWindow()) {
      m_pTarget->SendMessage(WM_DEVICECHANGE, change.nEvent, reinterpret_cast<LPARAM>(&change.port));
    }
  }
}
