/*
 * Connects a dialog window to the shared connection manager, so that receiver replies reach it
 * only while it is shown. The constructor binds window messages to handlers, and OnInitDialog
 * registers the window as a listener once it exists. The tag list is the shared state: showing,
 * hiding and device events each walk it to subscribe or unsubscribe. Incoming packets arrive as
 * messages and pass through OnRxTVXMessage to the virtual ProcRxMessage, while commands go
 * straight to the manager. A timed request disables the buttons until the template-id timer posts
 * the time-out and enables them again.
 */
#include "dialogs/base/ConfigureBaseDlg.h"

#include <algorithm>
#include <memory>

#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"

namespace {

// Shorter texts cannot name a reply.
constexpr qsizetype kMinTagLength = 2;
// No dialog can be tracked smaller than this.
constexpr int kMinTrackPixels = 100;

}  // namespace

// The handlers run when a message arrives, not during construction, so their virtual calls reach a
// subclass's override once the object is complete.
CConfigureBaseDlg::CConfigureBaseDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_nTemplateId(templateId) {
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
  OnCommand(IDC_BTN_TIMED_REQUEST, [this] { OnBtnTimedRequest(); });
  OnCommand(IDC_BTN_TIMED_REQUEST2, [this] { OnBtnTimedRequest(); });
  OnMessage(WM_SHOWWINDOW, [this](WPARAM show, LPARAM) {
    OnShowWindow(show != 0);
    return 0;
  });
  OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
    OnTimer(id);
    return 0;
  });
  OnMessage(WM_TVX_RX_PACKET, [this](WPARAM, LPARAM lParam) { return OnRxTVXMessage(lParam); });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM wParam, LPARAM lParam) { return OnConnectionChanged(wParam, lParam); });
  OnMessage(WM_TVX_RESPONSE_TIMEOUT, [this](WPARAM wParam, LPARAM lParam) { return OnResponseTimeout(wParam, lParam); });
  OnMessage(WM_TVX_ENABLE_CLOSE, [this](WPARAM, LPARAM) {
    if (CWnd* close = GetDlgItem(IDC_BTN_CLOSE)) close->EnableWindow(TRUE);
    return 0;
  });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
    if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) {
      // A dialog destroyed while shown leaves no subscriptions behind for a window that is gone.
      if (IsWindowVisible()) UnsubscribeAll();
      // The listener entry is keyed by the window handle, so it has to go while the handle still
      // exists. A hidden dialog needs only this step, because hiding already dropped its
      // subscriptions.
      manager->RemoveListener(GetSafeHwnd());
    }
    return 0;
  });
}

// The window is destroyed while the tag list still exists, since the WM_DESTROY handler may walk
// it. Any subclass part is already gone here, so virtual calls reach this class's versions.
CConfigureBaseDlg::~CConfigureBaseDlg() { DestroyWindow(); }

BOOL CConfigureBaseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetMinTrackSize(QSize(kMinTrackPixels, kMinTrackPixels));
  // The first dialog to register brings the connection manager and its I/O core into being.
  if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) manager->AddListener(GetSafeHwnd());
  return TRUE;
}

void CConfigureBaseDlg::CreateModeless(UINT templateId, CWnd* parent) { Create(templateId, parent); }

void CConfigureBaseDlg::ProcRxMessage(CTVXVeviROPacket*) {}

// Only lists the tag, without a check for duplicates. The subscription follows at the next
// SubscribeAll, or when a device opens while the dialog is visible.
bool CConfigureBaseDlg::AddResponseTag(const QString& tag) {
  if (tag.size() < kMinTagLength) return false;
  m_astrResponseTags.push_back(tag);
  return true;
}

// False means only that the tag is too short. True does not promise a subscription: it is also the
// answer when there is no manager, when no device is open or when the tag was already listed, in
// which case nothing is subscribed again.
bool CConfigureBaseDlg::AddAndSubscribeResponseTag(const QString& tag) {
  if (tag.size() < kMinTagLength) return false;
  if (std::find(m_astrResponseTags.begin(), m_astrResponseTags.end(), tag) != m_astrResponseTags.end()) return true;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return true;
  const std::string key = tag.toStdString();
  const HWND window = GetSafeHwnd();
  // The tag joins the list when the last subscription made took; with no device open none is made.
  bool subscribed = false;
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) subscribed = manager->SubscribePort(key, window, RECEIVER_PORT_INDEX);
  if (manager->IsFileDeviceOpen()) subscribed = manager->SubscribeFileDevice(key, window);
  if (manager->IsEthernetOpen()) subscribed = manager->SubscribeEthernet(key, window);
  if (subscribed) m_astrResponseTags.push_back(tag);
  return true;
}

// Only the list changes: no device is told, and later walks of the list no longer reach this
// entry. False when the tag is too short or not listed.
bool CConfigureBaseDlg::RemoveResponseTag(const QString& tag) {
  if (tag.size() < kMinTagLength) return false;
  const auto found = std::find(m_astrResponseTags.begin(), m_astrResponseTags.end(), tag);
  if (found == m_astrResponseTags.end()) return false;
  m_astrResponseTags.erase(found);
  return true;
}

QString CConfigureBaseDlg::GetResponseTag(int index) const {
  // An index outside the list gives a null string instead of reading past the vector.
  if (index < 0 || index >= GetResponseTagCount()) return QString();
  return m_astrResponseTags[static_cast<std::size_t>(index)];
}

void CConfigureBaseDlg::SubscribeAll() { WalkOpenDevices(true); }

void CConfigureBaseDlg::UnsubscribeAll() { WalkOpenDevices(false); }

void CConfigureBaseDlg::WalkOpenDevices(bool subscribe) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  const HWND window = GetSafeHwnd();
  // The open states are read once before the loop, so every tag is applied to the same set of
  // devices.
  const bool port = manager->IsPortOpen(RECEIVER_PORT_INDEX);
  const bool file = manager->IsFileDeviceOpen();
  const bool ethernet = manager->IsEthernetOpen();
  // A tag this window already has on a device is refused there; that changes nothing.
  for (const QString& tag : m_astrResponseTags) {
    const std::string key = tag.toStdString();
    if (subscribe) {
      if (port) manager->SubscribePort(key, window, RECEIVER_PORT_INDEX);
      if (file) manager->SubscribeFileDevice(key, window);
      if (ethernet) manager->SubscribeEthernet(key, window);
    } else {
      if (port) manager->UnsubscribePort(key, window, RECEIVER_PORT_INDEX);
      if (file) manager->UnsubscribeFileDevice(key, window);
      if (ethernet) manager->UnsubscribeEthernet(key, window);
    }
  }
}

// A file device delivers replies but is no target for commands, so with only a file open nothing
// is sent and the result is false.
bool CConfigureBaseDlg::SendCommand(const QString& command) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return false;
  const std::string text = command.toStdString();
  bool result = false;
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) result = manager->SendCommand(text, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) result = manager->SendEthernetCommand(text, GetSafeHwnd());
  return result;
}

bool CConfigureBaseDlg::SendBinary(const std::uint8_t* bytes, int length) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return false;
  bool result = false;
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) result = manager->SendData(bytes, length, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) result = manager->SendEthernetData(bytes, length, GetSafeHwnd());
  return result;
}

bool CConfigureBaseDlg::StartResponseTimer(int periodMs) {
  // A negative period is raised to 0 before the cast; otherwise -1 would become 4294967295 ms with
  // a 32-bit UINT. If SetTimer fails, m_nResponseTimer keeps its earlier value.
  const UINT_PTR timer = SetTimer(m_nTemplateId, static_cast<UINT>(std::max(periodMs, 0)));
  if (timer == 0) return false;
  m_nResponseTimer = timer;
  return true;
}

void CConfigureBaseDlg::StopResponseTimer() {
  // Zero means that no response timer is running, so a repeated stop does nothing.
  if (m_nResponseTimer == 0 || !IsWindow()) return;
  KillTimer(m_nResponseTimer);
  m_nResponseTimer = 0;
}

void CConfigureBaseDlg::EnableRequestButtons(bool enable) {
  // Close is disabled together with the request buttons, so it cannot be clicked during a request;
  // WM_TVX_ENABLE_CLOSE can bring it back alone. A dialog may lack some of these controls, hence
  // the null test.
  for (const UINT id : {IDC_BTN_TIMED_REQUEST, IDC_BTN_TIMED_REQUEST2, IDC_BTN_CLOSE}) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable ? TRUE : FALSE);
  }
}

// Hiding also ends reception, because the WM_SHOWWINDOW handler then unsubscribes every listed
// tag.
void CConfigureBaseDlg::OnBtnClose() { ShowWindow(SW_HIDE); }

// Cancel does the same as Close and does not call the CDialog version, so the window stays for the
// next show.
void CConfigureBaseDlg::OnCancel() { OnBtnClose(); }

void CConfigureBaseDlg::OnBtnTimedRequest() {
  // With the default of 2000 ms the buttons come back after about two seconds through OnTimer.
  // With the time-out switched off no timer starts here, and enabling them again is left to the
  // subclass.
  if (m_bResponseTimeoutEnabled) StartResponseTimer(m_nResponseTimeoutMs);
  EnableRequestButtons(false);
}

void CConfigureBaseDlg::OnShowWindow(bool show) {
  if (!show) {
    UnsubscribeAll();
    return;
  }
  SubscribeAll();
}

void CConfigureBaseDlg::OnTimer(UINT_PTR id) {
  if (id != m_nTemplateId) {
    DefWindowProc(WM_TIMER, id, 0);
    return;
  }
  // The timer is periodic, so stopping it here makes the time-out fire once per request. With
  // m_bResponseTimeoutEnabled false it keeps running, and each tick posts another time-out.
  if (m_nResponseTimer != 0 && m_bResponseTimeoutEnabled) StopResponseTimer();
  // Posted rather than called, so the buttons are enabled before OnResponseTimeout runs, and an
  // override that disables them again has the last word.
  PostMessage(WM_TVX_RESPONSE_TIMEOUT, 0, 0);
  EnableRequestButtons(true);
}

LRESULT CConfigureBaseDlg::OnRxTVXMessage(LPARAM lParam) {
  // The copy was made for this window: it is ours to delete whatever ProcRxMessage does.
  std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
  ProcRxMessage(packet.get());
  return 1;
}

LRESULT CConfigureBaseDlg::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  // A hidden dialog holds no subscriptions to adjust; its next show subscribes on whatever is open
  // by then.
  if (!IsWindowVisible()) return 0;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return 0;
  const HWND window = GetSafeHwnd();
  // A closed device is named by the handle the event carries: its slot already reads closed,
  // which the registry takes for any device, so dropping the tag through the slot could silence
  // another link that is still open.
  const int closed = static_cast<int>(static_cast<std::uint32_t>(wParam));
  for (const QString& tag : m_astrResponseTags) {
    const std::string key = tag.toStdString();
    switch (lParam) {
      case CONNECTION_PORT_CLOSED:
      case CONNECTION_FILE_CLOSED:
      case CONNECTION_ETHERNET_CLOSED:
        // A handle of zero or less names no device. A wParam of 0xFFFFFFFF, for example, reads as
        // -1 here and is skipped.
        if (closed > 0) manager->UnsubscribeDevice(key, window, closed);
        break;
      // Only the device that just opened is subscribed; the other open ones got the tags when the
      // dialog was shown or when they opened.
      case CONNECTION_PORT_OPENED: manager->SubscribePort(key, window, RECEIVER_PORT_INDEX); break;
      case CONNECTION_FILE_OPENED: manager->SubscribeFileDevice(key, window); break;
      case CONNECTION_ETHERNET_OPENED: manager->SubscribeEthernet(key, window); break;
      default: break;
    }
  }
  return 0;
}

LRESULT CConfigureBaseDlg::OnResponseTimeout(WPARAM, LPARAM) { return 0; }

void CConfigureBaseDlg::CloseReceiverLogStream() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager && manager->IsStreamOpen(RECEIVER_PORT_INDEX)) manager->CloseStream(RECEIVER_PORT_INDEX);
}
