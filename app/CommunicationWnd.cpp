/*
 * Keeps a bounded log of receiver traffic in a tree control. Received packets and echoes of sent
 * text arrive as window messages, get a short name from one of the naming functions and end in
 * AddLogItem, which adds the time and drops them while the log is paused. The monitoring flag also
 * steers the subscriptions: they are made when a link opens while the log runs or when the user
 * resumes it, and ended when the user pauses it or the link closes.
 */
#include "app/CommunicationWnd.h"

#include <QIcon>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "toolkit/Resources.h"
#include "app/StripImages.h"

namespace {

// Stops at the first zero byte or after count bytes, whichever comes first, so the bytes need no
// terminator.
QString ShownText(const char* bytes, std::size_t count) {
  return QString::fromStdString(BytesToDisplayText(bytes, strnlen(bytes, count)));
}

}  // namespace

// The formats are loaded at run time, so the compiler cannot check them against the arguments: an
// edited string must keep the same order and types. With "[OUTPUT]", 25, 9, 5, 7 the line reads
// "[OUTPUT], 25 bytes - 09:05:07".
QString CommunicationLogLine(const QString& name, int count, int hour, int minute, int second) {
  const QByteArray utf8 = name.toUtf8();
  // The two layouts come from the string table (name, [count,] hour, minute, second).
  if (count == -1) {
    const QByteArray format = toolkit::LoadString(IDS_COMMUNICATION_LINE_NO_COUNT).toUtf8();
    return QString::asprintf(format.constData(), utf8.constData(), hour, minute, second);
  }
  const QByteArray format = toolkit::LoadString(IDS_COMMUNICATION_LINE).toUtf8();
  return QString::asprintf(format.constData(), utf8.constData(), count, hour, minute, second);
}

QString CommunicationEchoName(const std::string& text) {
  const QString shown = QString::fromStdString(BytesToDisplayText(text));
  const qsizetype open = shown.indexOf('[');
  const qsizetype close = shown.indexOf(']');
  // "set,[output]" gives "[OUTPUT]". "[]" is only two characters long, and in "a]b[c]" the first
  // "]" stands before the "[", so both fall through to the whole text.
  if (open >= 0 && close > open && close - open + 1 >= 3) return shown.mid(open, close - open + 1).toUpper();
  // The whole text, without the line end every command carries: a row is one line, and its
  // byte count and time must stay in sight.
  QString whole = shown;
  while (whole.endsWith('\r') || whole.endsWith('\n')) whole.chop(1);
  return whole;
}

std::optional<QString> CommunicationPacketName(const CTVXVeviROPacket& packet) {
  switch (packet.GetKind()) {
    case PACKET_KIND_KIVO: return QString::fromStdString(BytesToDisplayText(packet.GetMessageName()));
    case PACKET_KIND_NMEA: {
      const QString text = ShownText(packet.GetText(), packet.GetLength());
      const qsizetype comma = text.indexOf(',');
      // Covers a missing comma (-1) and a leading one (0). OnRxMessage then adds no line for the
      // packet.
      if (comma <= 0) return std::nullopt;
      return text.left(comma);
    }
    default: return QString("DATA");
  }
}

CCommunicationWnd::CCommunicationWnd() : m_imageList(IDB_PANE_ICONS, 16, 16, 0, 1, PANE_ICONS_MASK) {
  OnMessage(WM_CREATE, [this](WPARAM, LPARAM) { return OnCreate(); });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    OnSize();
    return 0;
  });
  OnCommand(IDC_COMMUNICATION_MONITOR, [this] { OnMonitor(); });
  OnCommand(IDC_COMMUNICATION_CLEAR, [this] { OnClear(); });
  OnCommand(IDC_COMMUNICATION_NOT_IMPLEMENTED, [this] { OnNotImplemented(); });
  OnMessage(WM_TVX_RX_PACKET, [this](WPARAM w, LPARAM l) { return OnRxMessage(w, l); });
  OnMessage(WM_TVX_TX_ECHO, [this](WPARAM w, LPARAM l) { return OnTxEcho(w, l); });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM l) { return OnConnectionChanged(w, l); });
}

// The window goes while the child controls are still alive, since members are destroyed only after
// this body.
CCommunicationWnd::~CCommunicationWnd() { DestroyWindow(); }

LRESULT CCommunicationWnd::OnCreate() {
  m_stcControlArea.Create(this, IDC_STATIC, QRect());
  m_btnClear.Create(CButton::Kind::Push, this, IDC_COMMUNICATION_CLEAR, QRect(0, 0, 20, 20));
  m_btnMonitor.Create(CButton::Kind::Push, this, IDC_COMMUNICATION_MONITOR, QRect(0, 20, 20, 20));
  m_treeLog.Create(this, IDC_COMMUNICATION_LOG, QRect());
  if (QTreeWidget* tree = m_treeLog.Tree()) {
    tree->setRootIsDecorated(false);
    tree->setIconSize(m_imageList.GetImageSize());
    tree->setUniformRowHeights(true);
  }
  for (const auto& [button, image] : {std::pair{&m_btnClear, IMAGE_CLEAR}, std::pair{&m_btnMonitor, IMAGE_PAUSE}}) {
    if (auto* b = qobject_cast<QPushButton*>(button->Button())) {
      b->setIcon(QIcon(m_imageList.GetImage(image)));
      b->setIconSize(m_imageList.GetImageSize());
      b->setFlat(true);
      b->setFocusPolicy(Qt::NoFocus);
    }
  }
  m_btnClear.GetWidget()->setToolTip("Clear");
  m_btnMonitor.GetWidget()->setToolTip("Pause or resume the log");
  // Registered after the child controls are made, so that an event finds the log in place.
  CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
  // The control strip and the log were created with empty rectangles and get their real size here.
  OnSize();
  return 0;
}

void CCommunicationWnd::OnSize() {
  m_rcClient = GetClientRect();
  if (m_stcControlArea.IsWindow()) m_stcControlArea.MoveWindow(0, 0, 20, m_rcClient.height());
  // setLeft moves only the left edge, so a client 300 wide leaves the log 280. From here on
  // m_rcClient holds the log's area, not the whole client.
  m_rcClient.setLeft(m_rcClient.left() + 20);
  if (m_treeLog.IsWindow()) m_treeLog.MoveWindow(m_rcClient);
  // The buttons lie over the control strip and would be hidden if it were stacked above them.
  for (CButton* button : {&m_btnClear, &m_btnMonitor}) {
    if (button->GetWidget()) button->GetWidget()->raise();
  }
}

BOOL CCommunicationWnd::AddLogItem(int image, int selectedImage, const QString& name, std::int16_t count) {
  // This check is needed besides ending the subscriptions, because echoes reach the window as a
  // listener and keep coming during a pause.
  if (m_bMonitor == 0) return FALSE;
  QTreeWidget* tree = m_treeLog.Tree();
  if (!tree) return FALSE;
  while (tree->topLevelItemCount() > COMMUNICATION_MAX_LINES) delete tree->takeTopLevelItem(0);
  const LocalTime now = GetLocalTime();
  // The constructor appends the row and gives it to the tree. Trimming has already run, so a log
  // of 101 rows is first cut to 100 and then grows to 101 again.
  auto* item = new QTreeWidgetItem(tree);
  item->setText(0, CommunicationLogLine(name, count, now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec));
  QIcon icon(m_imageList.GetImage(image));
  icon.addPixmap(m_imageList.GetImage(selectedImage), QIcon::Selected);
  item->setIcon(0, icon);
  tree->scrollToItem(item);
  return TRUE;
}

int CCommunicationWnd::GetLineCount() const {
  // The cast is there because Tree() is called on a const member; the tree is only read.
  QTreeWidget* tree = const_cast<CTreeCtrl&>(m_treeLog).Tree();
  return tree ? tree->topLevelItemCount() : 0;
}

QString CCommunicationWnd::GetLine(int index) const {
  QTreeWidget* tree = const_cast<CTreeCtrl&>(m_treeLog).Tree();
  // topLevelItem returns null for an index out of range, which ends as an empty string.
  QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
  return item ? item->text(0) : QString();
}

LRESULT CCommunicationWnd::OnRxMessage(WPARAM wParam, LPARAM lParam) {
  if (const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(lParam)) {
    if (const auto name = CommunicationPacketName(*packet)) {
      AddLogItem(IMAGE_RECEIVED, IMAGE_RECEIVED_SELECTED, *name, static_cast<std::int16_t>(packet->GetLength()));
    }
  }
  // The payload is released on every path, also when the packet has no name or the log is paused.
  // It must come last, as the name and length are read from the packet.
  FreeMessagePayload(WM_TVX_RX_PACKET, wParam, lParam);
  return 0;
}

LRESULT CCommunicationWnd::OnTxEcho(WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  // A null text is logged as an empty name. Unlike OnRxMessage, this handler does not release what
  // lParam points to.
  AddLogItem(IMAGE_SENT, IMAGE_SENT_SELECTED, CommunicationEchoName(text ? std::string(text) : std::string()),
             static_cast<std::int16_t>(wParam));
  return 0;
}

// Switches between running and paused. Only links open at this moment are touched; one that opens
// during a pause is left alone by OnConnectionChanged and picked up here on resuming. The icon
// shows what the next click will do, and the button stays pressed during the pause.
void CCommunicationWnd::OnMonitor() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const bool port = manager->IsPortOpen(RECEIVER_PORT_INDEX);
  const bool ethernet = manager->IsEthernetOpen();
  auto* button = qobject_cast<QPushButton*>(m_btnMonitor.Button());
  if (m_bMonitor == 1) {
    if (port) manager->UnsubscribePort("ALL", GetSafeHwnd(), RECEIVER_PORT_INDEX);
    if (ethernet) manager->UnsubscribeEthernet("ALL", GetSafeHwnd());
    if (button) {
      button->setIcon(QIcon(m_imageList.GetImage(IMAGE_PLAY)));
      button->setDown(true);
    }
  } else {
    if (port) manager->SubscribePort("ALL", GetSafeHwnd(), RECEIVER_PORT_INDEX);
    if (ethernet) manager->SubscribeEthernet("ALL", GetSafeHwnd());
    if (button) {
      button->setIcon(QIcon(m_imageList.GetImage(IMAGE_PAUSE)));
      button->setDown(false);
    }
  }
  m_bMonitor = m_bMonitor == 1 ? 0 : 1;
}

void CCommunicationWnd::OnClear() {
  if (QTreeWidget* tree = m_treeLog.Tree()) tree->clear();
}

void CCommunicationWnd::OnNotImplemented() { MessageBox(GetSafeHwnd(), "Not implemented", "Communication", MB_OK); }

LRESULT CCommunicationWnd::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  switch (lParam) {
    case CONNECTION_PORT_CLOSED:
    case CONNECTION_ETHERNET_CLOSED: {
      // Drop the subscription of the device that closed, by the handle the event carries: its slot
      // already reads -1, which the registry takes for every device, and going through it would
      // also silence the link that is still open.
      const int device = ConnectionDevice(wParam);
      // Runs whether or not the log is paused. A handle of 0 or less names no single device and is
      // skipped.
      if (device > 0) manager->UnsubscribeDevice("ALL", GetSafeHwnd(), device);
      break;
    }
    case CONNECTION_PORT_OPENED:
      // The event alone is not enough: the port must still be open when it is handled, and a
      // paused log must stay unsubscribed.
      if (m_bMonitor == 1 && manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
        manager->SubscribePort("ALL", GetSafeHwnd(), RECEIVER_PORT_INDEX);
      }
      break;
    case CONNECTION_ETHERNET_OPENED:
      if (m_bMonitor == 1 && manager->IsEthernetOpen()) manager->SubscribeEthernet("ALL", GetSafeHwnd());
      break;
    default: break;
  }
  return 0;
}
