#include "views/base/MessageViewBase.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "shell/ShellIds.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"
#include "views/base/MessageTab.h"
#include "views/base/ViewGuard.h"
#include "views/base/ViewText.h"

namespace {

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

bool CMessageViewBase::IsSubscribed() const { return m_bActive || (m_dwFlags & VIEW_FLAG_KEEP_SUBSCRIBED); }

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
  CollectTexts();
  return result;
}

// The texts and edits of the template that the view addresses by id (labels without one show no
// value).
void CMessageViewBase::CollectTexts() {
  m_aTexts.clear();
  for (QWidget* widget : GetWidget()->findChildren<QWidget*>()) {
    CWnd* control = CWnd::FromWidget(widget);
    if (!control || control->GetDlgCtrlID() == 0 || control->GetDlgCtrlID() == IDC_STATIC) continue;
    if (GetDlgItem(control->GetDlgCtrlID()) != control) continue;
    if (dynamic_cast<CStatic*>(control) || dynamic_cast<CEdit*>(control))
      m_aTexts.push_back({control->GetDlgCtrlID(), std::nullopt, QString()});
  }
}

void CMessageViewBase::OnOK() {}
void CMessageViewBase::OnCancel() {}

bool CMessageViewBase::AddMessage(const std::string& keyword) {
  m_astrMessages.push_back(keyword);
  return CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
}

void SubscribeOnOpenLinks(const std::vector<std::string>& keywords, HWND window, bool subscribe) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  for (const std::string& keyword : keywords) {
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
      if (subscribe) manager->SubscribePort(keyword, window, RECEIVER_PORT_INDEX);
      else manager->UnsubscribePort(keyword, window, RECEIVER_PORT_INDEX);
    }
    if (manager->IsFileDeviceOpen()) {
      if (subscribe) manager->SubscribeFileDevice(keyword, window);
      else manager->UnsubscribeFileDevice(keyword, window);
    }
    if (manager->IsEthernetOpen()) {
      if (subscribe) manager->SubscribeEthernet(keyword, window);
      else manager->UnsubscribeEthernet(keyword, window);
    }
  }
}

void CClosedLinks::Note(WPARAM wParam, LPARAM code) {
  if (code == CONNECTION_PORT_CLOSED || code == CONNECTION_FILE_CLOSED || code == CONNECTION_ETHERNET_CLOSED)
    m_setDevices.insert(ConnectionDevice(wParam));
}

void FollowConnectionChange(const std::vector<std::string>& keywords, HWND window, WPARAM wParam, LPARAM code) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const int device = ConnectionDevice(wParam);
  for (const std::string& keyword : keywords) {
    switch (code) {
      case CONNECTION_PORT_OPENED: manager->SubscribePort(keyword, window, RECEIVER_PORT_INDEX); break;
      case CONNECTION_FILE_OPENED: manager->SubscribeFileDevice(keyword, window); break;
      case CONNECTION_ETHERNET_OPENED: manager->SubscribeEthernet(keyword, window); break;
      // A slot closed with no device in it (a Stop with nothing playing) names none, which the
      // registry would take for every device: the receiver's link would go silent.
      case CONNECTION_PORT_CLOSED:
      case CONNECTION_FILE_CLOSED:
      case CONNECTION_ETHERNET_CLOSED:
        if (device >= 0) manager->UnsubscribeDevice(keyword, window, device);
        break;
      default: break;
    }
  }
}

void CMessageViewBase::SubscribeAll() { SubscribeOnOpenLinks(m_astrMessages, GetSafeHwnd(), true); }

void CMessageViewBase::UnsubscribeAll() { SubscribeOnOpenLinks(m_astrMessages, GetSafeHwnd(), false); }

namespace {

// The throttled keywords, in the order of their stamps; each has a timer of its own that shows
// its held-back message after a quiet interval.
constexpr const char* kThrottledKeywords[] = {"[PVT1B]", "[MEAS1B]", "[CHNLSTATUS1B]", "[PVT2B]"};
constexpr UINT_PTR kThrottleTimerBase = 0x7E50;

int ThrottledIndex(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kThrottledKeywords); ++i)
    if (name == kThrottledKeywords[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

ThrottleStamp& CMessageViewBase::StampOf(int index) {
  switch (index) {
    case 0: return m_tsPvt1b;
    case 1: return m_tsMeas1b;
    case 2: return m_tsChnlStatus1b;
    default: return m_tsPvt2b;
  }
}

// One message of a stream passes per interval of receiver time: a message passes when it is at
// least the interval after the last one that passed. The first message of a stream sets its
// stamp. A message of another week or from before the stamp (a week roll-over, a rewound
// playback, another log) sets the stamp anew, so the stream keeps being shown. A later message
// that does not pass is held back as the stream's newest; one at the stamp's own time is dropped.
ThrottleVerdict JudgeThrottleTime(ThrottleStamp& stamp, std::int32_t week, std::int32_t towMs) {
  if (stamp.nWeek < 0 || week != stamp.nWeek || towMs < stamp.nTowMs) {
    stamp = {week, towMs};
    return ThrottleVerdict::Fresh;
  }
  if (towMs - stamp.nTowMs >= THROTTLE_INTERVAL_MS) {
    stamp.nTowMs = towMs;
    return ThrottleVerdict::Pass;
  }
  return towMs > stamp.nTowMs ? ThrottleVerdict::Hold : ThrottleVerdict::Drop;
}

// Each throttled keyword is a stream of its own.
ThrottleVerdict CMessageViewBase::JudgeThrottle(const CTVXVeviROPacket& packet, int& index, std::int32_t& week,
                                                std::int32_t& towMs) {
  index = ThrottledIndex(packet.GetMessageName());
  bool decoded = false;
  switch (index) {
    case 0: case 3: decoded = ReadTime<CKivoPVT1B>(packet, week, towMs); break;
    case 1: decoded = ReadTime<CKivoMEAS1B>(packet, week, towMs); break;
    case 2: decoded = ReadTime<CKivoCHNLSTATUS1B>(packet, week, towMs); break;
    default: return ThrottleVerdict::Pass;
  }
  if (!decoded) return ThrottleVerdict::Drop;
  return JudgeThrottleTime(StampOf(index), week, towMs);
}

bool CMessageViewBase::PassThrottle(const CTVXVeviROPacket* packet) {
  int index = -1;
  std::int32_t week = 0, towMs = 0;
  return JudgeThrottle(*packet, index, week, towMs) == ThrottleVerdict::Pass;
}

void CMessageViewBase::SendCommand(const std::string& command) { SendToReceiver(command, GetSafeHwnd()); }

void CMessageViewBase::AskReceiver(const std::string& requests) {
  if (std::find(m_astrAsked.begin(), m_astrAsked.end(), requests) == m_astrAsked.end()) {
    m_astrAsked.push_back(requests);
  } else if (m_bReopening) {
    return;  // asked again a moment ago, as the view opened (the NMEA view asks as its tab shows)
  }
  SendCommand(requests);
}

void CMessageViewBase::AskAgain() {
  for (const std::string& requests : m_astrAsked) SendCommand(requests);
}

void CMessageViewBase::ProcRxMessage(CTVXVeviROPacket*) {}
void CMessageViewBase::OnTabSelected() {}
void CMessageViewBase::OnTabDeselected() {}

void CMessageViewBase::ShowNoLiveData(const QString& reason) {
  DropHeldMessages();
  m_setShownStreams.clear();
  RestoreTexts(nullptr);
  OnNoLiveData(reason);
}

void CMessageViewBase::OnNoLiveData(const QString&) {}

void CMessageViewBase::CheckStreams(const CLinkWatch& watch) {
  for (auto it = m_setShownStreams.begin(); it != m_setShownStreams.end();) {
    if (watch.IsCurrent(*it)) {
      ++it;
      continue;
    }
    const std::string keyword = *it;
    it = m_setShownStreams.erase(it);
    RestoreTexts(&keyword);
    OnStreamStale(keyword, StaleMessageText(keyword));
  }
}

void CMessageViewBase::OnStreamStale(const std::string&, const QString&) {}

// A view that opens again heard nothing while it was closed: what it showed then is no value of
// now (only the dashboard, which stays subscribed, kept hearing).
LRESULT CMessageViewBase::OnViewActivate(WPARAM, LPARAM lParam) {
  m_bReopening = lParam != 0 && !m_bActive && m_bOpenedBefore && !(m_dwFlags & VIEW_FLAG_KEEP_SUBSCRIBED);
  m_bActive = lParam != 0;
  if (m_bActive) {
    SubscribeAll();
    m_bOpenedBefore = true;
  } else {
    UnsubscribeAll();
    DropHeldMessages();
  }
  if (m_bReopening) {
    ShowNoLiveData(WAITING_TEXT);
    AskAgain();
  }
  auto* tab = dynamic_cast<CMessageTab*>(GetParent());
  if (!tab) tab = dynamic_cast<CMessageTab*>(m_pOwner);
  if (tab) tab->ShowViewTab(m_bActive, m_strTitle, this);
  m_bReopening = false;
  return 0;
}

LRESULT CMessageViewBase::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  m_closedLinks.Note(wParam, lParam);
  if (IsSubscribed()) FollowConnectionChange(m_astrMessages, GetSafeHwnd(), wParam, lParam);
  return 0;
}

// A passed packet is delivered and deleted. A held one waits as its keyword's newest message: a
// later one that passes replaces it, and when none has come for an interval it is shown then, so
// the receiver's last word before the stream stops or pauses (such as "no solution") is seen.
LRESULT CMessageViewBase::OnRxTVXMessage(WPARAM, LPARAM lParam) {
  std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
  if (!packet || m_closedLinks.IsClosed(packet->GetSourceHandle())) return 1;
  int index = -1;
  std::int32_t week = 0, towMs = 0;
  switch (JudgeThrottle(*packet, index, week, towMs)) {
    case ThrottleVerdict::Pass:
      if (index >= 0) {
        m_aHeld[static_cast<std::size_t>(index)] = {};
        KillTimer(kThrottleTimerBase + static_cast<UINT_PTR>(index));
      }
      Deliver(packet.get());
      break;
    case ThrottleVerdict::Fresh:  // a view holds a fresh start back too
    case ThrottleVerdict::Hold:
      m_aHeld[static_cast<std::size_t>(index)] = {std::move(packet), week, towMs};
      SetTimer(kThrottleTimerBase + static_cast<UINT_PTR>(index), THROTTLE_INTERVAL_MS);
      break;
    case ThrottleVerdict::Drop: break;
  }
  return 1;
}

// A text of the template that the packet changed shows a value of its message from now on: it goes
// back to what it showed before when that message stops, or the receiver's data ends.
void CMessageViewBase::Deliver(CTVXVeviROPacket* packet) {
  std::vector<QString> before;
  before.reserve(m_aTexts.size());
  for (const ShownText& text : m_aTexts) before.push_back(GetDlgItemText(text.nId));
  // The caption names the view's own class: "CNewMessageViewPvt1b::ProcRxMessage".
  const std::string caption = ClassNameOf(*this) + "::ProcRxMessage";
  RunGuarded(this, caption.c_str(), [&] { ProcRxMessage(packet); });
  const std::string name = packet->GetMessageName();
  for (std::size_t i = 0; i < m_aTexts.size(); ++i) {
    ShownText& text = m_aTexts[i];
    if (GetDlgItemText(text.nId) == before[i]) continue;
    if (!text.strKeyword) text.strBefore = before[i];
    text.strKeyword = name;
  }
  if (CLinkWatch::StreamPace(name)) m_setShownStreams.insert(name);
}

void CMessageViewBase::RestoreTexts(const std::string* keyword) {
  for (ShownText& text : m_aTexts) {
    if (!text.strKeyword || (keyword && *text.strKeyword != *keyword)) continue;
    SetDlgItemText(text.nId, text.strBefore);
    text.strKeyword.reset();
  }
}

void CMessageViewBase::ShowHeldMessage(int index) {
  KillTimer(kThrottleTimerBase + static_cast<UINT_PTR>(index));
  HeldMessage held = std::move(m_aHeld[static_cast<std::size_t>(index)]);
  if (!held.packet) return;
  // Shown, it is the keyword's last passed message.
  ThrottleStamp& stamp = StampOf(index);
  if (stamp.nWeek == held.nWeek) stamp.nTowMs = held.nTowMs;
  Deliver(held.packet.get());
}

void CMessageViewBase::DropHeldMessages() {
  for (std::size_t i = 0; i < m_aHeld.size(); ++i) {
    KillTimer(kThrottleTimerBase + i);
    m_aHeld[i] = {};
  }
}

// The throttle's timers are the base's own, whatever timers a view handles itself.
LRESULT CMessageViewBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam >= kThrottleTimerBase && wParam < kThrottleTimerBase + THROTTLED_KEYWORDS) {
    ShowHeldMessage(static_cast<int>(wParam - kThrottleTimerBase));
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CMessageViewBase::OnShowWindow(bool show) {
  if (show && GetParent()) SubscribeAll();
}

// A resize sets each bar's range to what the template exceeds the window's client room by
// (nothing when it fits) and puts the content back at its origin, so the bars and the content
// agree. The bars lie over the window's right and bottom edges, so the client room is what a
// shown bar leaves: without that the template's last rows and columns stayed under the bars, and
// one bar can make the other needed. A view whose window a layout fills (its panes' scroll area)
// scrolls its content itself: bars of the window's own would lie over the right and bottom edges
// of its lists, hiding their scroll bars.
void CMessageViewBase::OnSize(int cx, int cy) {
  if (m_nScrollX != 0 || m_nScrollY != 0) {
    ScrollWindow(m_nScrollX, m_nScrollY);
    m_nScrollX = m_nScrollY = 0;
  }
  const QSize bound = GetWidget() && GetWidget()->layout() ? QSize(0, 0) : m_rcTemplate.size();
  const int barV = GetScrollBarExtent(SB_VERT), barH = GetScrollBarExtent(SB_HORZ);
  bool needV = cy < bound.height(), needH = cx < bound.width();
  needH = needH || (needV && cx - barV < bound.width());
  needV = needV || (needH && cy - barH < bound.height());
  needH = needH || (needV && cx - barV < bound.width());
  m_nClientCx = needV ? cx - barV : cx;
  m_nClientCy = needH ? cy - barH : cy;
  const int excessY = needV ? bound.height() - m_nClientCy : 0;
  const int excessX = needH ? bound.width() - m_nClientCx : 0;
  SetScrollInfo(SB_VERT, 0, excessY, excessY / 10, 0);
  SetScrollInfo(SB_HORZ, 0, excessX, excessX / 10, 0);
}

// A line is a hundredth of the excess and a page a tenth, yet at least a pixel: an excess under a
// hundred pixels otherwise left the bar's arrows (and under ten, its trough) moving nothing.
int CMessageViewBase::ScrollStep(UINT code, int position, int offset, int excess) {
  const int line = std::max(1, excess / 100), page = std::max(1, excess / 10);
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

bool IsPlaybackPacket(const CTVXVeviROPacket& packet) {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->GetFileDeviceHandle() >= 0 && packet.GetSourceHandle() == manager->GetFileDeviceHandle();
}

void SendToReceiver(const std::string& command, HWND window) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SendCommand(command, window, RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->SendEthernetCommand(command, window);
}

std::string AcknowledgedKeyword(const CTVXVeviROPacket& packet) {
  constexpr std::string_view kAck = "[OK]";
  if (packet.GetMessageName() != kAck) return {};
  const std::string text = PacketText(packet);
  std::size_t begin = std::min(kAck.size(), text.size());
  std::size_t end = text.find_first_of("\r\n*", begin);
  if (end == std::string::npos) end = text.size();
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
