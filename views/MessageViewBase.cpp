#include "views/MessageViewBase.h"

#include <algorithm>
#include <memory>

#include "app/shell/ShellIds.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"
#include "views/MessageTab.h"
#include "views/ViewGuard.h"

namespace {

// Connection notices carry the slot's device handle as an unsigned 32-bit value.
int DeviceOf(WPARAM wParam) { return static_cast<int>(static_cast<std::uint32_t>(wParam)); }

// Decodes a throttled message into its class and reads its header time; false when it does not decode.
template <typename Message>
bool ReadTime(const CTVXVeviROPacket& packet, std::int32_t& week, std::int32_t& towMs) {
  Message message;
  if (!message.Decode(packet.GetDataPtr(), packet.GetLength())) return false;
  week = message.GetWeek();
  towMs = static_cast<std::int32_t>(message.GetTimeOfWeekMs());
  return true;
}

}  // namespace

CMessageViewBase::CMessageViewBase(UINT templateId, CWnd* owner)
    : CDialog(templateId, owner), m_nTemplateId(templateId), m_pOwner(owner), m_dwFlags(VIEW_FLAG_TOOLBAR_BUTTON) {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM l) {
    OnSize(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    return 0;
  });
  OnMessage(WM_SHOWWINDOW, [this](WPARAM w, LPARAM) {
    OnShowWindow(w != 0);
    return 0;
  });
  OnMessage(WM_VSCROLL, [this](WPARAM w, LPARAM) {
    OnVScroll(LOWORD(w), static_cast<std::int16_t>(HIWORD(w)));
    return 0;
  });
  OnMessage(WM_HSCROLL, [this](WPARAM w, LPARAM) {
    OnHScroll(LOWORD(w), static_cast<std::int16_t>(HIWORD(w)));
    return 0;
  });
  OnMessage(WM_TVX_VIEW_ACTIVATE, [this](WPARAM w, LPARAM l) { return OnViewActivate(w, l); });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM l) { return OnConnectionChanged(w, l); });
  OnMessage(WM_TVX_RX_PACKET, [this](WPARAM w, LPARAM l) { return OnRxTVXMessage(w, l); });
  // A view whose window goes is posted nothing more.
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
    UnsubscribeAll();
    CTVXVeviROConfigurator::GetInstance()->RemoveListener(GetSafeHwnd());
    return 0;
  });
}

CMessageViewBase::~CMessageViewBase() { DestroyWindow(); }

int CMessageViewBase::GetViewId() const { return m_nViewId == 0 ? IDS_VIEW_BASE_NOT_DEFINED : m_nViewId; }

BOOL CMessageViewBase::CreateView(DWORD style, const QRect&, CWnd* parent) {
  m_dwStyle = style;
  return Create(m_nTemplateId, parent);
}

BOOL CMessageViewBase::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_rcTemplate = QRect(QPoint(0, 0), GetWidget()->size());
  m_nScrollY = m_nScrollX = 0;
  m_dwStyle |= WS_CLIPSIBLINGS;
  SetBackgroundColor(Qt::white);
  return result;
}

void CMessageViewBase::OnOK() {}
void CMessageViewBase::OnCancel() {}

bool CMessageViewBase::AddMessage(const std::string& keyword) {
  m_astrMessages.push_back(keyword);
  return CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
}

void CMessageViewBase::SubscribeAll() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const HWND self = GetSafeHwnd();
  for (const std::string& keyword : m_astrMessages) {
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SubscribePort(keyword, self, RECEIVER_PORT_INDEX);
    if (manager->IsFileDeviceOpen()) manager->SubscribeFileDevice(keyword, self);
    if (manager->IsEthernetOpen()) manager->SubscribeEthernet(keyword, self);
  }
}

void CMessageViewBase::UnsubscribeAll() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const HWND self = GetSafeHwnd();
  for (const std::string& keyword : m_astrMessages) {
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->UnsubscribePort(keyword, self, RECEIVER_PORT_INDEX);
    if (manager->IsFileDeviceOpen()) manager->UnsubscribeFileDevice(keyword, self);
    if (manager->IsEthernetOpen()) manager->UnsubscribeEthernet(keyword, self);
  }
}

// At most one message of each throttled keyword passes per period of more than one second of
// receiver time. The first message of a keyword only sets its stamp. A message of another week or
// from before the stamp (a week roll-over, a rewound playback, another log) sets the stamp anew,
// so the view keeps receiving; a message at the stamp's own time is dropped.
bool CMessageViewBase::PassThrottle(const CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  ThrottleStamp* stamp = nullptr;
  std::int32_t week = 0, towMs = 0;
  bool decoded = false;
  if (name == "[PVT1B]") {
    stamp = &m_tsPvt1b;
    decoded = ReadTime<CKivoPVT1B>(*packet, week, towMs);
  } else if (name == "[MEAS1B]") {
    stamp = &m_tsMeas1b;
    decoded = ReadTime<CKivoMEAS1B>(*packet, week, towMs);
  } else if (name == "[CHNLSTATUS1B]") {
    stamp = &m_tsChnlStatus1b;
    decoded = ReadTime<CKivoCHNLSTATUS1B>(*packet, week, towMs);
  } else {
    return true;
  }
  if (!decoded) return false;
  if (stamp->nWeek < 0 || week != stamp->nWeek || towMs < stamp->nTowMs) {
    *stamp = {week, towMs};
    return false;
  }
  if (towMs > stamp->nTowMs && towMs - stamp->nTowMs > 1000) {
    stamp->nTowMs = towMs;
    return true;
  }
  return false;
}

void CMessageViewBase::SendCommand(const std::string& command) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SendCommand(command, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->SendEthernetCommand(command, GetSafeHwnd());
}

void CMessageViewBase::ProcRxMessage(CTVXVeviROPacket*) {}
void CMessageViewBase::LayoutView() {}
void CMessageViewBase::OnTabSelected() {}
void CMessageViewBase::OnTabDeselected() {}

LRESULT CMessageViewBase::OnViewActivate(WPARAM, LPARAM lParam) {
  m_bActive = lParam != 0;
  if (m_bActive) {
    SubscribeAll();
  } else {
    UnsubscribeAll();
  }
  auto* tab = dynamic_cast<CMessageTab*>(GetParent());
  if (!tab) tab = dynamic_cast<CMessageTab*>(m_pOwner);
  if (tab) tab->ShowViewTab(m_bActive, m_strTitle, this);
  return 0;
}

// Closing codes drop the keywords from the device whose handle the notice carries: by the time a
// notice arrives its slot is already closed, and dropping "by slot" would then take the first
// subscription of the keyword on any device, such as the still-open playback file.
LRESULT CMessageViewBase::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  if (!m_bActive && !(m_dwFlags & VIEW_FLAG_KEEP_SUBSCRIBED)) return 0;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const HWND self = GetSafeHwnd();
  const int device = DeviceOf(wParam);
  for (const std::string& keyword : m_astrMessages) {
    switch (lParam) {
      case CONNECTION_PORT_OPENED: manager->SubscribePort(keyword, self, RECEIVER_PORT_INDEX); break;
      case CONNECTION_FILE_OPENED: manager->SubscribeFileDevice(keyword, self); break;
      case CONNECTION_ETHERNET_OPENED: manager->SubscribeEthernet(keyword, self); break;
      case CONNECTION_PORT_CLOSED:
      case CONNECTION_FILE_CLOSED:
      case CONNECTION_ETHERNET_CLOSED: manager->UnsubscribeDevice(keyword, self, device); break;
      default: break;
    }
  }
  return 0;
}

LRESULT CMessageViewBase::OnRxTVXMessage(WPARAM, LPARAM lParam) {
  const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
  if (!packet) return 1;
  // The caption names the view's own class: "CNewMessageViewPvt1b::ProcRxMessage".
  const std::string caption = ClassNameOf(*this) + "::ProcRxMessage";
  RunGuarded(this, caption.c_str(), [&] {
    if (PassThrottle(packet.get())) ProcRxMessage(packet.get());
  });
  return 1;
}

void CMessageViewBase::OnShowWindow(bool show) {
  if (show && GetParent()) SubscribeAll();
}

// A resize sets each bar's range to what the template exceeds the window by (nothing when it
// fits) and puts the content back at its origin, so the bars and the content agree.
void CMessageViewBase::OnSize(int cx, int cy) {
  m_nClientCy = cy;
  m_nClientCx = cx;
  if (m_nScrollX != 0 || m_nScrollY != 0) {
    ScrollWindow(m_nScrollX, m_nScrollY);
    m_nScrollX = m_nScrollY = 0;
  }
  const int excessY = cy < m_rcTemplate.height() ? m_rcTemplate.height() - cy : 0;
  const int excessX = cx < m_rcTemplate.width() ? m_rcTemplate.width() - cx : 0;
  SetScrollInfo(SB_VERT, 0, excessY, excessY / 10, 0);
  SetScrollInfo(SB_HORZ, 0, excessX, excessX / 10, 0);
  LayoutView();
}

int CMessageViewBase::ScrollStep(UINT code, int position, int offset, int excess) {
  const int line = excess / 100, page = excess / 10;
  switch (code) {
    case SB_LINEUP: return offset <= 0 ? 0 : -std::min(line, offset);
    case SB_PAGEUP: return offset <= 0 ? 0 : -std::min(page, offset);
    case SB_LINEDOWN: return offset >= excess ? 0 : std::min(line, excess - offset);
    case SB_PAGEDOWN: return offset >= excess ? 0 : std::min(page, excess - offset);
    case SB_THUMBPOSITION: return position - offset;
    default: return 0;
  }
}

void CMessageViewBase::OnVScroll(UINT code, int position) {
  const int step = ScrollStep(code, position, m_nScrollY, m_rcTemplate.height() - m_nClientCy);
  if (step == 0) return;
  m_nScrollY += step;
  SetScrollPos(SB_VERT, m_nScrollY);
  ScrollWindow(0, -step);
}

void CMessageViewBase::OnHScroll(UINT code, int position) {
  const int step = ScrollStep(code, position, m_nScrollX, m_rcTemplate.width() - m_nClientCx);
  if (step == 0) return;
  m_nScrollX += step;
  SetScrollPos(SB_HORZ, m_nScrollX);
  ScrollWindow(-step, 0);
}

std::string PacketText(const CTVXVeviROPacket& packet) { return std::string(packet.GetText(), packet.GetLength()); }
