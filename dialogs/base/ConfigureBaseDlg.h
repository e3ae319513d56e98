#pragma once
// The base of every dialog that talks to the receiver. It gives each the same plumbing to the
// connection manager:
//   - a list of reply tags ("[PING]", "[OK]", "ALL", ...) subscribed on every open device while
//     the dialog is visible, dropped when it hides, and followed as devices open and close;
//   - delivery of each received packet to ProcRxMessage, after which the packet is deleted;
//   - SendCommand and SendBinary to the receiver port and the Ethernet link, whichever are open;
//   - a response timer whose id is the dialog's template id.
// The dialog is created once, then only shown and hidden (Close hides it). The frame keeps its
// tool dialogs by a tool id stored here.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Dialog.h"

class CTVXVeviROPacket;

// Controls the base drives where a dialog has them.
inline constexpr UINT IDC_BTN_TIMED_REQUEST = 1146;
inline constexpr UINT IDC_BTN_CLOSE = 1148;
inline constexpr UINT IDC_BTN_TIMED_REQUEST2 = 1174;

// Posted by a dialog to itself when its response timer ran out.
inline constexpr UINT WM_TVX_RESPONSE_TIMEOUT = WM_USER + 106;
// Enables the Close button.
inline constexpr UINT WM_TVX_ENABLE_CLOSE = WM_USER + 107;

class CConfigureBaseDlg : public CDialog {
 public:
  CConfigureBaseDlg(UINT templateId, CWnd* parent);
  ~CConfigureBaseDlg() override;

  void SetToolId(int toolId) { m_nToolId = toolId; }
  int GetToolId() const { return m_nToolId; }

  // One received packet for this dialog. It must not be kept: the base deletes it afterwards.
  virtual void ProcRxMessage(CTVXVeviROPacket* packet);

  // Reply tags. A tag needs at least two characters.
  bool AddResponseTag(const QString& tag);
  // Subscribes the tag on every open device at once and lists it; see the .cpp for the rules.
  bool AddAndSubscribeResponseTag(const QString& tag);
  bool RemoveResponseTag(const QString& tag);
  QString GetResponseTag(int index) const;
  int GetResponseTagCount() const { return static_cast<int>(m_astrResponseTags.size()); }
  void SubscribeAll();
  void UnsubscribeAll();

  // To the receiver port and to the Ethernet link, whichever are open; with both open the
  // Ethernet send decides the result; false when neither is open. The text goes out as it is.
  bool SendCommand(const QString& command);
  // Still reachable: the window's own command sender (WM_COMMAND with an id).
  using CWnd::SendCommand;
  bool SendBinary(const std::uint8_t* bytes, int length);

  // The periodic timer with the template id; a second call restarts it with the new period.
  bool StartResponseTimer(int periodMs);
  void StopResponseTimer();
  void EnableRequestButtons(bool enable);

  // Hides the dialog.
  void OnBtnClose();

  // Registers the dialog as a listener of the connection manager.
  BOOL OnInitDialog() override;

 protected:
  // Creates the modeless window from the template, hidden, owned by the parent.
  void CreateModeless(UINT templateId, CWnd* parent);
  void OnCancel() override;

  // The template-id timer is the response time-out; subclasses test their own ids first and pass
  // the rest here.
  virtual void OnTimer(UINT_PTR id);
  // WM_TVX_CONNECTION_CHANGED: wParam the device handle, lParam the connection code.
  virtual LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam);
  // The response timer ran out; nothing in the base.
  virtual LRESULT OnResponseTimeout(WPARAM wParam, LPARAM lParam);
  // Shown: every listed tag subscribed; hidden: unsubscribed. A dialog that does more on showing
  // calls this first.
  virtual void OnShowWindow(bool show);
  // Every show brings the dialog back over its parent's window, also after the user moved it
  // (placed before it maps, so it is not seen to move).
  bool RecentresWhenShown() const override { return true; }

  // The log stream of the receiver port, closed when it is open.
  void CloseReceiverLogStream();

  // The separator with which subclasses join device settings texts.
  QString m_strSeparator = ",";
  UINT_PTR m_nResponseTimer = 0;
  int m_nResponseTimeoutMs = 2000;
  // Whether the timed request buttons start the response timer; dialogs that keep their own
  // timing clear it in OnInitDialog.
  bool m_bResponseTimeoutEnabled = true;
  std::vector<QString> m_astrResponseTags;

 private:
  // Subscribes or unsubscribes every listed tag on each device that is open.
  void WalkOpenDevices(bool subscribe);
  LRESULT OnRxTVXMessage(LPARAM lParam);
  void OnBtnTimedRequest();

  UINT m_nTemplateId;
  int m_nToolId = 0;
};
