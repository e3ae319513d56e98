/*
 * Shows the packets handed to ProcRxMessage as text, hexadecimal bytes or NMEA sentences in a
 * scrolling display. Each packet goes first through PassFilter, then to the one Show method picked
 * by the checked format button, which formats it and calls Append. Pausing is tested inside the
 * Show methods, after the filter, so packets that arrive during a pause are dropped and not
 * replayed on resuming. OnInitDialog has to attach the display control and measure its top before
 * OnSize can lay it out.
 */
#include "dialogs/ConfigureViewDataDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"

namespace {

// Eats Enter wherever it is pressed on the page.
class EnterSwallower : public QObject {
 protected:
  // Returning true ends the event here, before the watched widget sees it. Only key presses are
  // tested; releases and other keys pass through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
  }
};

// The explicit length keeps zero bytes inside the packet from cutting the text short, and Latin-1
// maps each byte to exactly one character.
QString Latin1(const CTVXVeviROPacket& packet) {
  return QString::fromLatin1(packet.GetText(), packet.GetLength());
}

QString WithoutBlanks(QString text) {
  text.remove(' ');
  text.remove('\t');
  return text;
}

}  // namespace

CConfigureViewDataDlg::CConfigureViewDataDlg() : CDialog(IDD, nullptr) {
  OnCommand(IDC_CLEAR, [this] { OnBtnClear(); });
  OnCommand(IDC_PAUSE, [this] { OnBtnPause(); });
  OnControl(CBN_SELCHANGE, IDC_FILTER_TEXT, [this] { OnFilterChange(); });
  OnControl(CBN_EDITCHANGE, IDC_FILTER_TEXT, [this] { OnFilterChange(); });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    OnSize();
    return 0;
  });
}

// The window goes while the members its handlers reach through the captured this still exist.
CConfigureViewDataDlg::~CConfigureViewDataDlg() { DestroyWindow(); }

BOOL CConfigureViewDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_wndDisplay.SubclassDlgItem(IDC_DISPLAY, this);
  // The display fills the page below the row of controls, from where the template puts it: that
  // place follows the page's font as the row does, so a large desktop font lays no control under it.
  m_nDisplayTop = m_wndDisplay.GetWidget()->y();
  m_wndDisplay.SetMaxLines(DISPLAY_LINES);
  m_wndDisplay.SetDesktopFixedFont();
  CheckDlgButton(IDC_ASCII, BST_CHECKED);
  m_bRunning = true;
  // Enter presses no button of the page.
  QWidget* page = GetWidget();
  m_enterSwallower = std::make_unique<EnterSwallower>();
  page->installEventFilter(m_enterSwallower.get());
  // Qt delivers a key to the focused widget first, so a filter on the page alone would come too
  // late for a child that handles Enter itself. Children created after this loop are not covered.
  for (QWidget* child : page->findChildren<QWidget*>()) child->installEventFilter(m_enterSwallower.get());
  for (QPushButton* button : page->findChildren<QPushButton*>()) button->setAutoDefault(false);
  OnSize();
  return TRUE;
}

void CConfigureViewDataDlg::OnSize() {
  // A size message can arrive before OnInitDialog has attached the display; OnInitDialog calls
  // OnSize itself once the top is known.
  if (!m_wndDisplay.IsWindow()) return;
  const QRect page = GetClientRect();
  m_wndDisplay.MoveWindow(0, m_nDisplayTop, page.width(), std::max(0, page.height() - m_nDisplayTop));
}

void CConfigureViewDataDlg::OnBtnPause() {
  m_bRunning = !m_bRunning;
  SetDlgItemText(IDC_PAUSE, m_bRunning ? "Pause" : "Resume");
}

void CConfigureViewDataDlg::OnBtnClear() { m_wndDisplay.AppendText(QString(), false); }

void CConfigureViewDataDlg::OnFilterChange() {
  // Editing or choosing a filter text switches filtering on, so the user need not tick the box as
  // well.
  if (!IsDlgButtonChecked(IDC_FILTER)) CheckDlgButton(IDC_FILTER, BST_CHECKED);
}

void CConfigureViewDataDlg::RememberFilter(const QString& filter) {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILTER_TEXT)->GetWidget());
  if (!combo || filter.isEmpty()) return;
  int at = 0;
  for (int i = 0; i < combo->count(); ++i) {
    const QString item = combo->itemText(i);
    // An existing item that merely begins with the filter is enough: with "$GPGGA" listed, "$GP"
    // is not added.
    if (item.startsWith(filter, Qt::CaseInsensitive)) return;
    // Ends just past the last item that sorts before the filter: with "[A]" and "[C]" listed,
    // "[B]" gets index 1.
    if (QString::compare(item, filter, Qt::CaseInsensitive) < 0) at = i + 1;
  }
  const QString typed = combo->currentText();
  // Inserting into an empty combo makes the new item current and changes the edit text. Blocking
  // the signals keeps that from reaching OnFilterChange, and the typed text is put back
  // afterwards.
  const QSignalBlocker quiet(combo);
  combo->insertItem(at, filter);
  combo->setEditText(typed);
}

bool CConfigureViewDataDlg::PassFilter(const CTVXVeviROPacket& packet) {
  if (!IsDlgButtonChecked(IDC_FILTER)) return true;
  const QString typed = GetDlgItemText(IDC_FILTER_TEXT);
  QString filter = WithoutBlanks(typed).toUpper();
  if (packet.GetKind() == PACKET_KIND_NMEA) {
    const QString sentence = Latin1(packet);
    // "$G?GGA": the '?' stands for the sentence's own third character (its talker's second).
    if (filter.size() > 2 && filter[2] == '?' && sentence.size() > 2) filter.replace('?', sentence[2]);
    // A match anywhere in the sentence is enough, and an empty filter passes every sentence.
    if (!sentence.contains(filter)) return false;
    RememberFilter(typed);
    return true;
  }
  // Other packets need the whole message name to match, so "pvt1b", already upper-cased, becomes
  // "[PVT1B]" before the comparison.
  if (!filter.isEmpty()) {
    if (!filter.startsWith('[')) filter.prepend('[');
    if (!filter.endsWith(']')) filter.append(']');
  }
  if (QString::fromStdString(packet.GetMessageName()) != filter) return false;
  RememberFilter(filter);
  return true;
}

void CConfigureViewDataDlg::ProcRxMessage(CTVXVeviROPacket* pPacket) {
  try {
    if (!pPacket || !PassFilter(*pPacket)) return;
    // Reset even while paused, so the same reason can be written again after traffic that passed
    // the filter.
    m_strNoted.clear();
    if (IsDlgButtonChecked(IDC_ASCII)) ShowAscii(*pPacket);
    else if (IsDlgButtonChecked(IDC_HEX)) ShowHex(*pPacket);
    else if (IsDlgButtonChecked(IDC_NMEA)) ShowNmea(*pPacket);
  } catch (...) {
    Append(UNKNOWN_INPUT_TEXT);
  }
}

void CConfigureViewDataDlg::Append(const QString& text) { m_wndDisplay.AppendText(text, true); }

void CConfigureViewDataDlg::NoteNoLiveData(const QString& reason) {
  // Said once, until the receiver's traffic shows again.
  if (!m_bRunning || reason == m_strNoted) return;
  m_strNoted = reason;
  Append("\r\n--- " + reason + " ---\r\n");
}

void CConfigureViewDataDlg::ShowAscii(const CTVXVeviROPacket& packet) {
  if (!m_bRunning) return;
  const int length = packet.GetLength();
  switch (packet.GetKind()) {
    case PACKET_KIND_KIVO: {
      const std::string name = packet.GetMessageName();
      // A binary message ("[PVT1B]") by name and length; a reply or ASCII message as it came.
      const bool binary = name.size() >= 2 && (name[name.size() - 2] == 'B' || name[name.size() - 2] == 'b');
      if (binary) Append(QString::fromStdString(FormatString("%s... Len%d\r\n", name.c_str(), length)));
      else Append(Latin1(packet));
      break;
    }
    case PACKET_KIND_NMEA: Append(Latin1(packet)); break;
    case PACKET_KIND_RAW: {
      std::string text = FormatString("[CHAF]...Len%d : ", length);
      const std::uint8_t* data = packet.GetDataPtr();
      // Bytes outside 0x20 to 0x7E become dots, which also keeps a zero byte from ending the
      // c_str() conversion below early.
      for (int i = 0; i < length; ++i) text += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.';
      Append(QString::fromLatin1(text.c_str()) + "\r\n");
      break;
    }
    default: Append(QString::fromStdString(FormatString("[UNDEFINED]...Len%d\r\n", length))); break;
  }
}

// The label, then every data byte the label does not already stand for: a bracketed message's
// name is its own first bytes; the other labels are no part of the data.
void CConfigureViewDataDlg::ShowHex(const CTVXVeviROPacket& packet) {
  if (!m_bRunning) return;
  std::string label;
  switch (packet.GetKind()) {
    case PACKET_KIND_KIVO: label = packet.GetMessageName(); break;
    case PACKET_KIND_NMEA: label = "[NMEA]"; break;
    case PACKET_KIND_RAW: label = "[CHAF]"; break;
    default: label = "[UNDEFINED]"; break;
  }
  const int length = packet.GetLength();
  const std::uint8_t* data = packet.GetDataPtr();
  const bool labelIsData = std::string_view(packet.GetText(), length).starts_with(label);
  std::string text = label;
  text.reserve(label.size() + 3 * static_cast<std::size_t>(length) + 2);
  // Each byte takes three characters, two digits and a blank. When a 10-byte packet starts with
  // its label "[PVT1B]", the loop begins at 7 and prints the last three bytes.
  for (int i = labelIsData ? static_cast<int>(label.size()) : 0; i < length; ++i) text += FormatString("%02X ", data[i]);
  Append(QString::fromLatin1(text.c_str()) + "\r\n");
}

void CConfigureViewDataDlg::ShowNmea(const CTVXVeviROPacket& packet) {
  // Other kinds leave nothing on the display in this mode, though PassFilter may already have
  // added their filter to the list.
  if (!m_bRunning || packet.GetKind() != PACKET_KIND_NMEA) return;
  Append(Latin1(packet));
}
