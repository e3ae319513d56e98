/*
 * Joins a command edit and an output list to the connection manager through window messages. A
 * typed line goes from the key filter to OnSend and SendText, and its outcome through ListCommand
 * to AddLine; script steps join that path at SendText. ListCommand records what went out in
 * m_awaited, which OnRxMessage asks before it lists a packet, so both take the time from the same
 * clock. Link events add and withdraw the reply subscriptions. A script is running exactly while
 * m_script holds a value, and OnScriptTimer moves it forward.
 */
#include "app/TerminalWnd.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>

#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"
#include "toolkit/Desktop.h"
#include "app/StripImages.h"

// Carries the path out of the dialog: CInputByFile::OnOK writes it, and OnFromFile reads it once
// DoModal has answered IDOK.
QString g_strInputFilePath;

namespace {

constexpr UINT_PTR TIMER_SCRIPT = 1;
// Commands a script sends in one go before it lets the window handle its other messages.
constexpr int SCRIPT_BURST = 50;

// Each row stores its LineKind under this role, which is where GetLineKind reads it back.
constexpr int LINE_KIND_ROLE = Qt::UserRole + 1;

const char* const kTerminalCaption = "Input Terminal";

// Sits on both the command edit and the output list and passes their keys to the terminal, which
// tells the two apart by the watched object. Answering true keeps the event from the widget.
class TerminalKeyFilter : public QObject {
 public:
  explicit TerminalKeyFilter(CTerminalWnd* terminal) : m_terminal(terminal) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      // The frame's Copy shortcut would take Ctrl+C before the output list saw it; claiming the
      // key here makes it arrive as a key press.
      auto* key = static_cast<QKeyEvent*>(event);
      if (m_terminal->WantsKey(watched, key->key(), key->modifiers().testFlag(Qt::ControlModifier))) {
        event->accept();
        return true;
      }
      return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      return m_terminal->PreTranslateKey(watched, key->key(), event->type() == QEvent::KeyPress,
                                         key->modifiers().testFlag(Qt::ControlModifier), key->isAutoRepeat());
    }
    return false;
  }

 private:
  CTerminalWnd* m_terminal;
};

}  // namespace

namespace {

// The upper-cased name between a command's first "[" and first "]", without blanks; empty when
// fewer than two characters stand between them.
QString CommandKeyword(const QString& command) {
  // For "set [rtk mode]" open is 4 and close is 13, which gives "RTKMODE". "[A]" has close at open
  // + 2 and gives nothing, as does a "]" that comes before the "[". Blanks count towards the two
  // characters, because they are removed only afterwards.
  const qsizetype open = command.indexOf('[');
  const qsizetype close = command.indexOf(']');
  if (open < 0 || close < 0 || close <= open + 2) return QString();
  QString name = command.mid(open + 1, close - open - 1).toUpper();
  name.remove(' ');
  return name;
}

bool IsGenericReply(const std::string& name) { return name == "[OK]" || name == "[??]"; }

}  // namespace

QString ResponseTagOf(const QString& command) {
  const QString name = CommandKeyword(command);
  if (name.isEmpty() || name.endsWith('B')) return QString();
  return "[" + name + "]";
}

void CAwaitedReplies::Sent(const QString& command, std::int64_t nowMs) {
  // At the limit the oldest entry makes room. A command without a bracketed name is recorded too,
  // with an empty keyword, so that a generic reply naming nothing can settle it.
  if (m_awaited.size() == MAX_AWAITED) m_awaited.erase(m_awaited.begin());
  m_awaited.push_back({CommandKeyword(command).toStdString(), nowMs});
}

bool CAwaitedReplies::Answers(const std::string& name, const std::string& text, std::int64_t nowMs) {
  // Stale entries go first, so that a late reply cannot match them. The limit itself still counts:
  // a command sent at 5000 can be answered at 15000, but no longer at 15001.
  std::erase_if(m_awaited, [nowMs](const SAwaited& awaited) { return nowMs - awaited.sentMs > AWAIT_LIMIT_MS; });
  std::string keyword;
  if (IsGenericReply(name)) {
    // "[OK]PROFILE", "[??] rtkmode": the keyword the reply names, if any.
    for (std::size_t i = name.size(); i < text.size() && text[i] != '\r' && text[i] != '\n' && text[i] != ','; ++i) {
      if (text[i] != ' ') keyword += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
  } else {
    // Strips the brackets to match the form CommandKeyword stores: "[PROFILE]" becomes "PROFILE".
    keyword = name.size() > 2 ? name.substr(1, name.size() - 2) : std::string();
  }
  // The search runs from the front, so of two equal commands the one sent earlier is settled
  // first.
  auto answered = std::find_if(m_awaited.begin(), m_awaited.end(),
                               [&keyword](const SAwaited& awaited) { return awaited.keyword == keyword; });
  // A bare "[OK]" has an empty keyword, so the search above has already tried the commands sent
  // without a bracketed name. Only when there is none does the oldest of all count as answered. A
  // generic reply that names an unknown keyword gets no such fallback.
  if (answered == m_awaited.end() && IsGenericReply(name) && keyword.empty()) answered = m_awaited.begin();
  // A reply under its own name is listed even when nothing awaits it, since it came through a
  // subscription of this window; an unmatched generic reply is not.
  if (answered == m_awaited.end()) return !IsGenericReply(name);
  m_awaited.erase(answered);
  return true;
}

void RememberCommand(std::vector<QString>& history, const QString& command) {
  // Removing an equal entry first moves a repeated command to the newest place instead of listing
  // it twice. Positions shift with it, which is why OnSend sets m_nHistoryPos anew afterwards.
  std::erase(history, command);
  history.push_back(command);
  while (history.size() > static_cast<std::size_t>(TERMINAL_MAX_HISTORY)) history.erase(history.begin());
}

std::optional<QString> RecallOlder(const std::vector<QString>& history, int& position) {
  const int count = static_cast<int>(history.size());
  // A position of 0 or less wraps to just past the newest entry. With three entries and position
  // 3, as OnSend leaves it, successive calls show entries 2, 1, 0 and then 2 again. With an empty
  // history count is 0 and the next test answers nothing.
  if (position <= 0) position = count;
  if (position <= 0) return std::nullopt;
  --position;
  return history[static_cast<std::size_t>(position)];
}

std::optional<QString> RecallNewer(const std::vector<QString>& history, int& position) {
  const int count = static_cast<int>(history.size());
  // From the newest entry, or from just past it, the position wraps to -1 and the step below shows
  // entry 0, the oldest. With an empty history count - 1 is -1 as well, so the second test still
  // holds and nothing is recalled.
  if (position >= count - 1) position = -1;
  if (position >= count - 1) return std::nullopt;
  ++position;
  return history[static_cast<std::size_t>(position)];
}

// ---------------------------------------------------------------------------------------------

CInputByFile::CInputByFile(CWnd* parent) : CDialog(IDD_INPUT_BY_FILE, parent) {}

BOOL CInputByFile::OnInitDialog() {
  CDialog::OnInitDialog();
  m_editFile = GetDlgItemAs<CBrowseEdit>(IDC_INPUT_FILE);
  if (m_editFile) {
    m_editFile->SetPickerKind(PickerRequest::Kind::OpenFile);
    m_editFile->SetFilter("Text Files (*.txt);;Profile (*.tvx);;All Files (*)");
  }
  return TRUE;
}

void CInputByFile::OnOK() {
  // The text must be fetched before the dialog ends. Without an edit the path is empty, which
  // RunScriptFile refuses with a message.
  g_strInputFilePath = m_editFile ? m_editFile->GetWindowText() : QString();
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

CTerminalWnd::CTerminalWnd() : m_imageList(IDB_PANE_ICONS, 16, 16, 0, 1, PANE_ICONS_MASK) {
  // The handlers are registered in the constructor, before the window exists, so that WM_CREATE
  // already finds OnCreate.
  OnMessage(WM_CREATE, [this](WPARAM, LPARAM) { return OnCreate(); });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    OnSize();
    return 0;
  });
  OnCommand(IDC_TERMINAL_CLEAR, [this] { OnClear(); });
  OnCommand(IDC_TERMINAL_SEND, [this] { OnSend(); });
  OnCommand(IDC_TERMINAL_PAUSE, [this] { OnPauseMonitor(); });
  OnCommand(IDC_TERMINAL_FROM_FILE, [this] { OnFromFile(); });
  OnMessage(WM_TVX_RX_PACKET, [this](WPARAM w, LPARAM l) { return OnRxMessage(w, l); });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM l) { return OnConnectionChanged(w, l); });
  OnMessage(WM_TIMER, [this](WPARAM w, LPARAM) {
    if (w == TIMER_SCRIPT) OnScriptTimer();
    return 0;
  });
}

// Takes the window down while the members its handlers use still exist; by the time a base class
// destructor runs they are gone.
CTerminalWnd::~CTerminalWnd() { DestroyWindow(); }

LRESULT CTerminalWnd::OnCreate() {
  m_treeOutput.Create(this, IDC_TERMINAL_OUTPUT, QRect());
  if (QTreeWidget* tree = m_treeOutput.Tree()) {
    tree->setRootIsDecorated(false);
    tree->setIconSize(m_imageList.GetImageSize());
    tree->setUniformRowHeights(true);
  }
  m_editCommand.Create(this, IDC_TERMINAL_COMMAND, QRect());
  m_fontCommand = QApplication::font();
  if (QWidget* edit = m_editCommand.GetWidget()) edit->setFont(m_fontCommand);

  m_stcButtonColumn.Create(this, IDC_STATIC, QRect());
  m_btnClear.Create(CButton::Kind::Push, this, IDC_TERMINAL_CLEAR, QRect(0, 0, 20, 20));
  m_btnFromFile.Create(CButton::Kind::Push, this, IDC_TERMINAL_FROM_FILE, QRect(0, 20, 20, 20));
  m_btnPause.Create(CButton::Kind::Push, this, IDC_TERMINAL_PAUSE, QRect(0, 40, 20, 20));
  m_btnSend.Create(CButton::Kind::Push, this, IDC_TERMINAL_SEND, QRect(), "Send");
  if (QWidget* send = m_btnSend.GetWidget()) send->setFont(m_fontCommand);

  const std::pair<CButton*, int> icons[] = {
      {&m_btnClear, IMAGE_CLEAR}, {&m_btnFromFile, IMAGE_FROM_FILE}, {&m_btnPause, IMAGE_PAUSE}};
  for (const auto& [button, image] : icons) {
    if (auto* b = qobject_cast<QPushButton*>(button->Button())) {
      b->setIcon(QIcon(m_imageList.GetImage(image)));
      b->setIconSize(m_imageList.GetImageSize());
      b->setFlat(button != &m_btnPause);
      // Without focus on the icon buttons, a click on one leaves the keyboard in the command edit.
      b->setFocusPolicy(Qt::NoFocus);
    }
  }
  m_btnClear.GetWidget()->setToolTip("Clear");
  m_btnFromFile.GetWidget()->setToolTip("Send a command script from a file");
  m_btnPause.GetWidget()->setToolTip("Pause or resume the output");

  // The filter has to exist before it is installed, and m_keyFilter keeps it alive, because
  // installEventFilter takes no ownership.
  m_keyFilter = std::make_unique<TerminalKeyFilter>(this);
  if (QLineEdit* edit = m_editCommand.LineEdit()) edit->installEventFilter(m_keyFilter.get());
  if (QTreeWidget* tree = m_treeOutput.Tree()) tree->installEventFilter(m_keyFilter.get());

  m_nHistoryPos = 0;
  CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
  OnSize();
  return 0;
}

void CTerminalWnd::OnSize() {
  // In a client area of 300 by 200 with a Send button of 35 by 20, the list gets 280 by 180 at
  // (20, 0), the edit 245 by 20 at (20, 180), and the button starts at x 265. The lower bound of 0
  // keeps sizes from going negative in a very small pane.
  const QRect rc = GetClientRect();
  const int w = rc.width(), h = rc.height();
  const QSize send = SendButtonSize();
  const int row = send.height();
  if (m_treeOutput.IsWindow()) m_treeOutput.MoveWindow(20, 0, std::max(0, w - 20), std::max(0, h - row));
  if (m_editCommand.IsWindow()) m_editCommand.MoveWindow(20, h - row, std::max(0, w - 20 - send.width()), row);
  if (m_stcButtonColumn.IsWindow()) m_stcButtonColumn.MoveWindow(0, 0, 20, h);
  if (m_btnSend.IsWindow()) m_btnSend.MoveWindow(w - send.width(), h - row, send.width(), row);
  // The column's background stays under its icon buttons.
  for (CButton* button : {&m_btnClear, &m_btnFromFile, &m_btnPause}) {
    if (button->GetWidget()) button->GetWidget()->raise();
  }
}

QSize CTerminalWnd::SendButtonSize() const {
  // 35 by 20 pixels, or as much more as the desktop's font needs for "Send" inside the button's
  // edges as the style draws them (the command edit takes the same height).
  constexpr QSize least(35, 20);
  const QAbstractButton* button = m_btnSend.Button();
  if (!button) return least;
  const QSize beside = ButtonRoomBesideText(button, least);
  const QFontMetrics metrics(m_fontCommand);
  // expandedTo takes the larger value for width and height separately: a need of 30 by 24 gives 35
  // by 24.
  return least.expandedTo(QSize(metrics.horizontalAdvance(button->text()) + beside.width(), metrics.height() + beside.height()));
}

void CTerminalWnd::AddLine(QString line, LineKind kind) {
  // Lines that come while the output is paused are dropped, not held back, so resuming does not
  // bring them up. The row limit is tested before the new row goes in: a list of 500 grows to 501,
  // and from then on each new line first removes the oldest.
  if (!m_bOutputOn) return;
  QTreeWidget* tree = m_treeOutput.Tree();
  if (!tree) return;
  while (tree->topLevelItemCount() > TERMINAL_MAX_LINES) delete tree->takeTopLevelItem(0);
  line.remove('\r');
  line.remove('\n');
  auto* item = new QTreeWidgetItem(tree);
  item->setText(0, line);
  item->setData(0, LINE_KIND_ROLE, static_cast<int>(kind));
  int image = IMAGE_NOT_SENT, selected = IMAGE_NOT_SENT;
  if (kind == LineKind::Received) {
    image = IMAGE_RECEIVED;
    selected = IMAGE_RECEIVED_SELECTED;
  } else if (kind == LineKind::Sent) {
    image = IMAGE_SENT;
    selected = IMAGE_SENT_SELECTED;
  }
  QIcon icon(m_imageList.GetImage(image));
  // The second pixmap is the one Qt draws while the row is selected; a line that was not sent uses
  // the same image for both.
  icon.addPixmap(m_imageList.GetImage(selected), QIcon::Selected);
  item->setIcon(0, icon);
  tree->scrollToItem(item);
}

BOOL CTerminalWnd::AddOutputLine(QString line, bool received) {
  AddLine(std::move(line), received ? LineKind::Received : LineKind::Sent);
  return m_bOutputOn;
}

void CTerminalWnd::ListCommand(const QString& text, SendResult result) {
  switch (result) {
    case SendResult::Sent:
      // Only a command that went out may await an answer. It is recorded here and not in AddLine,
      // so the record is kept even while the output is paused.
      m_awaited.Sent(text, StateClockMs());
      AddLine(text, LineKind::Sent);
      break;
    case SendResult::NoLink: AddLine(text + "   (not sent: no connection is open)", LineKind::NotSent); break;
    case SendResult::Failed: AddLine(text + "   (not sent: the write failed)", LineKind::NotSent); break;
  }
}

int CTerminalWnd::GetLineCount() const {
  QTreeWidget* tree = const_cast<CTreeCtrl&>(m_treeOutput).Tree();
  return tree ? tree->topLevelItemCount() : 0;
}

QString CTerminalWnd::GetLine(int index) const {
  QTreeWidget* tree = const_cast<CTreeCtrl&>(m_treeOutput).Tree();
  QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
  return item ? item->text(0) : QString();
}

CTerminalWnd::LineKind CTerminalWnd::GetLineKind(int index) const {
  QTreeWidget* tree = const_cast<CTreeCtrl&>(m_treeOutput).Tree();
  QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
  // An index without a row also answers NotSent, so check it against GetLineCount first when the
  // difference matters.
  return item ? static_cast<LineKind>(item->data(0, LINE_KIND_ROLE).toInt()) : LineKind::NotSent;
}

CTerminalWnd::SendResult CTerminalWnd::SendText(const std::string& text) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const bool port = manager->IsPortOpen(RECEIVER_PORT_INDEX);
  const bool ethernet = manager->IsEthernetOpen();
  if (!port && !ethernet) return SendResult::NoLink;
  bool ok = true;
  // The call stands before "&& ok" so that a failed port write does not keep the command from the
  // Ethernet link. One failed write is enough to make the result Failed, even when the other link
  // took the command.
  if (port) ok = manager->SendCommand(text, GetSafeHwnd(), RECEIVER_PORT_INDEX) && ok;
  if (ethernet) ok = manager->SendEthernetCommand(text, GetSafeHwnd()) && ok;
  return ok ? SendResult::Sent : SendResult::Failed;
}

void CTerminalWnd::SubscribeResponseTag(const QString& tag) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const std::string key = tag.toStdString();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SubscribePort(key, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->SubscribeEthernet(key, GetSafeHwnd());
  // Remembered so that UnsubscribeReplies can withdraw the typed tags along with the fixed
  // keywords when a link closes.
  m_arrResponseTags.push_back(tag);
}

void CTerminalWnd::FocusCommandEdit() { m_editCommand.SetFocus(); }

void CTerminalWnd::OnSend() {
  const QString text = m_editCommand.GetWindowText();
  if (!text.isEmpty()) {
    RememberCommand(m_arrHistory, text);
    const QString tag = ResponseTagOf(text);
    // The subscription has to stand before the command leaves, or a quick reply could arrive with
    // nobody subscribed to it.
    if (!tag.isEmpty()) SubscribeResponseTag(tag);
    ListCommand(text, SendText(text.toStdString() + "\r\n"));
  }
  m_editCommand.SetWindowText(QString());
  // Just past the newest entry, so that the next Down arrow recalls the command sent last.
  m_nHistoryPos = static_cast<int>(m_arrHistory.size());
}

bool CTerminalWnd::WantsKey(QObject* target, int key, bool control) const {
  // Keep this in step with the Ctrl+C test in PreTranslateKey: the filter claims the shortcut by
  // this answer, and the key press that follows is handled there.
  return target == const_cast<CTreeCtrl&>(m_treeOutput).Tree() && control && key == Qt::Key_C;
}

bool CTerminalWnd::PreTranslateKey(QObject* target, int key, bool pressed, bool control, bool autoRepeat) {
  const bool isEnter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (target == m_editCommand.LineEdit()) {
    if (!pressed) {
      // A held key repeats its releases too; skipping those makes a long press on Enter send once,
      // when the key is really let go.
      if (autoRepeat) return false;
      if (isEnter) {
        OnSend();
      } else if (key == Qt::Key_Down) {
        if (auto entry = RecallOlder(m_arrHistory, m_nHistoryPos)) m_editCommand.SetWindowText(*entry);
      } else if (key == Qt::Key_Up) {
        if (auto entry = RecallNewer(m_arrHistory, m_nHistoryPos)) m_editCommand.SetWindowText(*entry);
      }
      return false;
    }
    // Enter is handled on release; its press must not reach a default button of the frame.
    return isEnter;
  }
  if (target == m_treeOutput.Tree() && pressed && control && key == Qt::Key_C) {
    // Copies the whole text of the row. The key counts as used up even with no row selected, so
    // the list's own copy handling does not run.
    if (QTreeWidgetItem* item = m_treeOutput.GetSelectedItem()) toolkit::SetClipboardText(item->text(0));
    return true;
  }
  return false;
}

LRESULT CTerminalWnd::OnRxMessage(WPARAM wParam, LPARAM lParam) {
  if (const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(lParam)) {
    const char* data = packet->GetText();
    // The text ends at the first null character or at the packet's length, whichever comes first,
    // so a packet without a terminator is not read past its end.
    const std::size_t length = strnlen(data, packet->GetLength());
    // Asked even while the output is paused, so that replies still settle their commands and do
    // not leave them to match later ones.
    if (m_awaited.Answers(packet->GetMessageName(), std::string(data, length), StateClockMs())) {
      AddLine(QString::fromStdString(BytesToDisplayText(data, length)), LineKind::Received);
    }
  }
  // This handler releases the payload on every path, and data points into the packet, so nothing
  // may use either after this call.
  FreeMessagePayload(WM_TVX_RX_PACKET, wParam, lParam);
  return 1;
}

void CTerminalWnd::SubscribeKeywords(bool port, bool ethernet) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto subscribe = [&](const std::string& key) {
    // The flags say which links to consider, and the link must also be open. A port opening passes
    // both flags, so an open Ethernet link is subscribed along with it, while an Ethernet opening
    // leaves the port alone.
    if (port && manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SubscribePort(key, GetSafeHwnd(), RECEIVER_PORT_INDEX);
    if (ethernet && manager->IsEthernetOpen()) manager->SubscribeEthernet(key, GetSafeHwnd());
  };
  for (const char* keyword : g_pszReceiverCommands) subscribe(keyword);
  subscribe("[OK]");
  subscribe("[??]");
}

void CTerminalWnd::UnsubscribeReplies(int device) {
  // The handle the event carries names the device that closed. Its slot already reads -1, which the
  // registry takes for every device, so unsubscribing through the slot would also drop what the
  // other link (still open) delivers.
  if (device <= 0) return;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  for (const char* keyword : g_pszReceiverCommands) manager->UnsubscribeDevice(keyword, GetSafeHwnd(), device);
  manager->UnsubscribeDevice("[OK]", GetSafeHwnd(), device);
  manager->UnsubscribeDevice("[??]", GetSafeHwnd(), device);
  for (const QString& tag : m_arrResponseTags) manager->UnsubscribeDevice(tag.toStdString(), GetSafeHwnd(), device);
}

LRESULT CTerminalWnd::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  switch (lParam) {
    case CONNECTION_PORT_CLOSED:
    case CONNECTION_ETHERNET_CLOSED:
      // Must come before the clear below, because it walks m_arrResponseTags to know which typed
      // tags to withdraw.
      UnsubscribeReplies(ConnectionDevice(wParam));
      m_arrResponseTags.clear();
      break;
    case CONNECTION_PORT_OPENED: SubscribeKeywords(true, true); break;
    case CONNECTION_ETHERNET_OPENED: SubscribeKeywords(false, true); break;
    default: break;
  }
  return 0;
}

void CTerminalWnd::ShowPauseState() {
  if (auto* b = qobject_cast<QPushButton*>(m_btnPause.Button())) {
    // The icon shows what the next click does, so it is the play image while the output is paused;
    // the button also stays pressed then.
    b->setIcon(QIcon(m_imageList.GetImage(m_bOutputOn ? IMAGE_PAUSE : IMAGE_PLAY)));
    b->setDown(!m_bOutputOn);
  }
}

void CTerminalWnd::OnPauseMonitor() {
  m_bOutputOn = !m_bOutputOn;
  ShowPauseState();
}

void CTerminalWnd::OnClear() {
  if (QTreeWidget* tree = m_treeOutput.Tree()) tree->clear();
}

void CTerminalWnd::OnFromFile() {
  // Asked before the dialog opens, so that nobody picks a file in vain. RunScriptFile asks again
  // for its other callers, without a message.
  if (IsScriptRunning()) {
    MessageBox(GetSafeHwnd(), "A command script is still running. Please wait until it has ended.", kTerminalCaption, MB_OK);
    return;
  }
  CInputByFile dialog(this);
  if (dialog.DoModal() != IDOK) return;
  RunScriptFile(g_strInputFilePath);
}

BOOL CTerminalWnd::RunScriptFile(const QString& path) {
  if (IsScriptRunning()) return FALSE;
  if (path.isEmpty()) {
    MessageBox(GetSafeHwnd(), "Could not find a file name. Please enter a file name and try again.", kTerminalCaption, MB_OK);
    return FALSE;
  }
  // Only a regular file, and never more of it than a script may hold: a pipe would hold the window
  // in the open, a device such as /dev/zero in the read.
  const std::string name = path.toStdString();
  std::string bytes;
  const OpenedFile read = ReadRegularFile(name, SCRIPT_FILE_LIMIT, bytes);
  if (read.Failed()) {
    MessageBox(GetSafeHwnd(),
               "Could not open file " + name + ". Please select another file name and try again.\n" +
                   CannotOpenText(name, read),
               kTerminalCaption, MB_OK);
    return FALSE;
  }
  // A file of exactly the limit passes. A longer one is refused as a whole, since running only its
  // beginning would leave the receiver half configured.
  if (bytes.size() > SCRIPT_FILE_LIMIT) {
    MessageBox(GetSafeHwnd(),
               name + " is longer than a command script can be (" + std::to_string(SCRIPT_FILE_LIMIT) +
                   " bytes). No command of the file was sent.",
               kTerminalCaption, MB_OK);
    return FALSE;
  }
  CommandScript script = ReadCommandScript(bytes);
  // Checked for the whole script before its first command goes out, so a line that is too long
  // further down cannot stop it midway.
  if (script.tooLongLine) {
    MessageBox(GetSafeHwnd(),
               "Line " + std::to_string(*script.tooLongLine) + " of " + path.toStdString() + " is longer than " +
                   std::to_string(SCRIPT_LINE_LIMIT) + " characters. No command of the file was sent.",
               kTerminalCaption, MB_OK);
    return FALSE;
  }
  m_script.emplace(std::move(script));
  // The direct call sends the first burst at once, within this function. A short script may
  // therefore have ended, or stopped at a failed command, by the time TRUE is returned.
  OnScriptTimer();
  return TRUE;
}

void CTerminalWnd::StopScript() {
  KillTimer(TIMER_SCRIPT);
  m_script.reset();
}

void CTerminalWnd::OnScriptTimer() {
  // Each run kills the timer and sets it again only if there is more to do, so every delay elapses
  // once. A timer message that arrives after StopScript finds no script and ends at the next test.
  KillTimer(TIMER_SCRIPT);
  if (!m_script) return;
  // A script of 120 commands without delays goes out as 50, 50 and 20. A delay ends the burst
  // early, and counting starts afresh after it.
  for (int sent = 0; sent < SCRIPT_BURST; ++sent) {
    const ScriptRunner::Step step = m_script->Next();
    if (step.kind == ScriptRunner::Step::Kind::End) {
      m_script.reset();
      return;
    }
    if (step.kind == ScriptRunner::Step::Kind::Wait) {
      SetTimer(TIMER_SCRIPT, static_cast<UINT>(step.waitMs));
      return;
    }
    // The receiver gets the raw text with its line end, the list a displayable form. Unlike
    // OnSend, this path neither adds to the recall history nor subscribes a response tag.
    const SendResult result = SendText(step.text + "\r\n");
    ListCommand(QString::fromStdString(BytesToDisplayText(step.text)), result);
    if (result != SendResult::Sent) {
      // The rest of a script makes no sense once one of its commands did not go out.
      AddLine("Command script stopped.", LineKind::NotSent);
      m_script.reset();
      return;
    }
  }
  // A long run of commands goes out in bursts, with the window's other messages in between.
  SetTimer(TIMER_SCRIPT, 0);
}
