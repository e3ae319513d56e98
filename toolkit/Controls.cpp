/*
 * Gives Qt widgets the interface and the parent messages of classic Windows controls. A Create
 * method builds the widget, connects its signals and then attaches it to the wrapper under its
 * control ID. When a signal fires, the wrapper standing for the widget at that moment is looked
 * up, and its parent gets WM_COMMAND, WM_NOTIFY or a scroll message. The other methods cast the
 * attached widget back to its Qt type and do nothing, or answer a neutral or error value, when
 * there is none. CreateControl builds controls from dialog descriptions, and PickPath serves the
 * browse edit.
 */
#include "toolkit/Controls.h"

#include "toolkit/Desktop.h"
#include "toolkit/NestedLoopWindow.h"
#include "toolkit/ReportControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The wrapper that currently stands for a control widget (a member wrapper may have taken over).
CWnd* WrapperOf(QWidget* widget) { return CWnd::FromWidget(widget); }

// The wrapper is looked up for each message rather than captured when the signal is connected,
// because another wrapper may have taken the widget over since. Without a wrapper or a parent the
// message is dropped.
void NotifyCommand(QWidget* widget, UINT code) {
  CWnd* control = WrapperOf(widget);
  if (!control) return;
  if (CWnd* parent = control->GetParent()) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(control->GetDlgCtrlID(), code), HandleToLParam(control->GetSafeHwnd()));
  }
}

void NotifyList(QWidget* widget, UINT code, int row, int column) {
  CWnd* control = WrapperOf(widget);
  if (!control) return;
  if (CWnd* parent = control->GetParent()) {
    // The record lives on this stack frame, so a handler may use the pointer only during the
    // message and must copy what it wants to keep. Row or column is -1 where the event belongs to
    // none.
    NMLISTVIEW record{{control->GetSafeHwnd(), control->GetDlgCtrlID(), code}, row, column};
    parent->SendMessage(WM_NOTIFY, control->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
  }
}

QWidget* ParentWidget(CWnd* parent) { return parent ? parent->GetWidget() : nullptr; }

// A static's "&x" marks a mnemonic and "&&" stands for one ampersand.
QString WithoutPrefixes(const QString& text) {
  // On an '&' with a character behind it, the loop steps on and copies that character whatever it
  // is, which covers both cases: "&Save && Exit" gives "Save & Exit". A single '&' at the very end
  // is dropped.
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

// Turns letters to upper case as they are typed or pasted.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // The edit takes back the changed input, so the conversion happens in here. Answering Acceptable
  // in every case means no text is refused.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// Draws each cell in the colours its list decides.
class CellDelegate : public QStyledItemDelegate {
 public:
  // The table is also the delegate's parent and deletes it; setItemDelegate alone would not take
  // ownership.
  CellDelegate(QTableWidget* table) : QStyledItemDelegate(table), m_table(table) {}

 protected:
  // The base class fills the option first, so the colours set here win over the model's. Cells
  // without an entry in the list's colour map keep the defaults. Only the Text role changes, so a
  // selected cell is still written in the highlight's text colour.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromWidget(m_table));
    COLORREF text = 0, back = 0;
    if (list && list->GetCellColors(index.row(), index.column(), text, back)) {
      option->backgroundBrush = QBrush(ColorFromRef(back));
      option->palette.setColor(QPalette::Text, ColorFromRef(text));
    }
  }

 private:
  QTableWidget* m_table;
};

// A push button as a desktop dialog's: while it has the focus it is the one Enter presses, and shows
// itself as the default button; when the focus leaves it, its dialog's own default button (if the
// dialog has one) is the default again, which Enter in an edit, a list or a combo box presses. Qt's
// auto-default buttons would also make the first button the default of a dialog that names none,
// and keep a button as the default once it has had the focus.
class DialogPushButton : public QPushButton {
 public:
  DialogPushButton(const QString& text, QWidget* parent, bool dialogDefault) : QPushButton(text, parent), m_dialogDefault(dialogDefault) {
    setAutoDefault(false);
    setDefault(dialogDefault);
  }

 protected:
  // A popup, such as a context menu, takes the focus only for a moment, so the default button
  // stays as it is when the popup opens and closes.
  void focusInEvent(QFocusEvent* event) override {
    QPushButton::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason) setDefault(true);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPushButton::focusOutEvent(event);
    // The dialog's own default button keeps its mark when the focus leaves it, so an edit reached
    // by Tab still has a button for Enter.
    if (event->reason() == Qt::PopupFocusReason || m_dialogDefault) return;
    // Qt delivers the focus-out before the next widget's focus-in. Going from Cancel to an edit
    // therefore leaves OK as the default, while going from Cancel to a third button marks OK
    // briefly and then that button.
    setDefault(false);
    QWidget* dialog = DialogOf(this);
    if (!dialog) return;
    // The class has no meta-object of its own: a search by its type would answer every push
    // button, a message box's too.
    for (QPushButton* child : dialog->findChildren<QPushButton*>())
      if (auto* button = dynamic_cast<DialogPushButton*>(child); button && button->m_dialogDefault && DialogOf(button) == dialog)
        button->setDefault(true);
  }

 private:
  // The dialog whose default button a button may be: the nearest one it lies in.
  static QDialog* DialogOf(QWidget* w) {
    // Each parent is tested as a dialog before the walk stops at a window, so a top-level dialog
    // is found, but a search from inside another window never reaches the dialog behind it.
    for (QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
      if (auto* dialog = qobject_cast<QDialog*>(p)) return dialog;
    return nullptr;
  }

  // Whether the button was created as its dialog's default. Unlike Qt's isDefault(), which moves
  // with the focus, this stays fixed and tells where the default returns to.
  bool m_dialogDefault;
};

// A slider that also tells its parent when the user lets go: the thumb's final position after a
// drag, the end of the action, and, after a mouse button, that it released the mouse.
class NotifyingSlider : public QSlider {
 public:
  NotifyingSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

  // WM_HSCROLL or WM_VSCROLL with the code and the thumb's position.
  void Scroll(UINT code) {
    CWnd* control = WrapperOf(this);
    CWnd* parentWnd = control ? control->GetParent() : nullptr;
    if (!parentWnd) return;
    // The code travels in the low word and the position in the high word. sliderPosition() is used
    // because Qt emits actionTriggered once the position has moved but before value() follows. A
    // handler should therefore take the position from the message, as GetPos() may still answer
    // the old one.
    parentWnd->SendMessage(orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL,
                           MAKEWPARAM(code, static_cast<UINT>(sliderPosition())), HandleToLParam(control->GetSafeHwnd()));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Must be read before the base class handles the release, which clears it. A click beside the
    // thumb is no drag and so sends no TB_THUMBPOSITION.
    const bool dragging = isSliderDown();
    QSlider::mouseReleaseEvent(event);
    if (dragging) Scroll(TB_THUMBPOSITION);
    Scroll(TB_ENDTRACK);
    // Looked up afresh, since the handlers of the two scroll messages above have run in the
    // meantime.
    CWnd* control = WrapperOf(this);
    if (CWnd* parentWnd = control ? control->GetParent() : nullptr) {
      NMHDR record{control->GetSafeHwnd(), control->GetDlgCtrlID(), NM_RELEASEDCAPTURE};
      parentWnd->SendMessage(WM_NOTIFY, control->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
    }
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    QSlider::keyReleaseEvent(event);
    switch (event->key()) {
      case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        // A held key produces repeated release events. Skipping those leaves one TB_ENDTRACK, sent
        // when the key really comes up.
        if (!event->isAutoRepeat()) Scroll(TB_ENDTRACK);
        break;
      default: break;
    }
  }
};

// The replacement for the file dialogs, shared by the whole process. While it is empty, PickPath
// shows Qt's dialogs.
PickerFunction& Picker() {
  static PickerFunction picker;
  return picker;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<QString> PickPath(const PickerRequest& request) {
  // Every way through PickPath ends here: an empty path means cancelled and becomes nullopt, and a
  // path to save gets its default suffix.
  const auto answer = [&request](const QString& path) -> std::optional<QString> {
    if (path.isEmpty()) return std::nullopt;
    return request.kind == PickerRequest::Kind::SaveFile ? WithDefaultSuffix(path, request.defaultSuffix) : path;
  };
  // A replacement answering nullopt is turned into an empty string, which answer() turns back into
  // nullopt.
  if (Picker()) return answer(Picker()(request).value_or(QString()));
  QString path;
  switch (request.kind) {
    case PickerRequest::Kind::OpenFile:
      path = QFileDialog::getOpenFileName(request.parent, request.title, request.initialPath, request.filter);
      break;
    case PickerRequest::Kind::SaveFile: {
      // The dialog adds the suffix itself, so its overwrite question names the file to be written.
      // The parent's window may go while the dialog is open, and take the dialog along.
      const CNestedLoopWindow<QFileDialog> dialog(request.parent, request.title, request.initialPath, request.filter);
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setDefaultSuffix(request.defaultSuffix);
      // The dialog is tested again after exec(), because it may have been destroyed together with
      // its parent while its loop ran.
      if (dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().front();
      }
      break;
    }
    case PickerRequest::Kind::Folder:
      path = QFileDialog::getExistingDirectory(request.parent, request.title, request.initialPath);
      break;
  }
  return answer(path);
}

// Hands back the previous function so that a caller can put it back later. Setting an empty
// function returns to the real dialogs.
PickerFunction SetPickerFunction(PickerFunction picker) { return std::exchange(Picker(), std::move(picker)); }

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  // Only the file name is searched for a dot, not its folders: with suffix "txt", "a.b/report"
  // becomes "a.b/report.txt", while "report.v2" stays as it is.
  if (suffix.isEmpty() || QFileInfo(path).fileName().contains(u'.')) return path;
  return path + u'.' + suffix;
}

// ---------------------------------------------------------------------------------------------

BOOL CStatic::Create(CWnd* parent, UINT id, const QRect& rect, const QString& text, const QStringList& options) {
  auto* label = new QLabel(ParentWidget(parent));
  label->setGeometry(rect);
  // Plain text keeps a caption containing '<' from being taken for markup. SetLink later switches
  // the label to rich text and escapes the caption itself.
  label->setTextFormat(Qt::PlainText);
  label->setText(options.contains("noprefix") ? text : WithoutPrefixes(text));
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
  if (options.contains("right")) align = Qt::AlignRight | Qt::AlignTop;
  // Tested last, so "center" wins when "right" is given too.
  if (options.contains("center")) align = Qt::AlignHCenter | Qt::AlignTop;
  label->setAlignment(align);
  if (options.contains("sunken")) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->show();
  return Attach(label, id);
}

// Null when nothing is attached or the widget is of another class. The typed accessors of the
// other controls work the same way, and their callers rely on that test instead of keeping a
// pointer of their own.
QLabel* CStatic::Label() const { return qobject_cast<QLabel*>(GetWidget()); }

// The text is shown as given: '&' marks are taken out in Create, not here.
void CStatic::SetWindowText(const QString& text) {
  if (Label()) Label()->setText(text);
}

QString CStatic::GetWindowText() const { return Label() ? Label()->text() : QString(); }

// A label shows either a text or a picture, so this replaces the caption.
void CStatic::SetImage(const QPixmap& image) {
  if (Label()) Label()->setPixmap(image);
}

namespace {

// The colour painted behind a control: that of the nearest of it and its parents that fills its
// background (a window always does).
QColor BackgroundBehind(const QWidget* w) {
  while (!w->autoFillBackground() && !w->isWindow() && w->parentWidget()) w = w->parentWidget();
  // If no parent fills its background, the walk has ended at the window or the topmost widget, and
  // that one's colour is used.
  return w->palette().color(w->backgroundRole());
}

}  // namespace

void CStatic::SetLink(const QString& url) {
  QLabel* label = Label();
  if (!label) return;
  label->setCursor(Qt::PointingHandCursor);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  // The palette's link colour, made to read on the colour behind the label: a dark desktop's
  // palette may keep the light one's blue, which hardly shows on its dark windows.
  const QColor link = ReadableOn(label->palette().color(QPalette::Link), BackgroundBehind(label));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, link);
  label->setPalette(palette);
  label->setProperty(CWnd::OWN_INK_PROPERTY, true);
  // The caption is kept apart from the link markup, so giving a link a new target wraps the caption
  // again rather than the previous markup, and the click is connected only once.
  const char* captionKey = "linkCaption";
  if (!label->property(captionKey).isValid()) {
    label->setProperty(captionKey, label->text());
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& target) { toolkit::OpenUrl(target); });
  }
  // Read from the property because after the first call the label's text is markup. The property
  // is also what shows that the click is already connected.
  const QString caption = label->property(captionKey).toString();
  // One arg() call fills in all three values together, so a "%20" in the address is not taken for
  // a placeholder, as it would be with chained calls. Address and caption are escaped, so '<', '&'
  // and quotes cannot break the markup.
  label->setText(QString("<a href=\"%1\" style=\"color:%2\">%3</a>").arg(url.toHtmlEscaped(), link.name(), caption.toHtmlEscaped()));
  label->setToolTip(url);
}

// ---------------------------------------------------------------------------------------------

BOOL CEdit::Create(CWnd* parent, UINT id, const QRect& rect, const QString& text, const QStringList& options) {
  QWidget* p = ParentWidget(parent);
  QWidget* widget = nullptr;
  // Decides which of two widget classes is built. "readonly" works for both; "password", "number",
  // "uppercase", "right" and "center" are looked at only for a single line, "hscroll" and
  // "vscroll" only for several.
  m_multiLine = options.contains("multiline");
  if (m_multiLine) {
    auto* edit = new QPlainTextEdit(p);
    edit->setPlainText(text);
    edit->setReadOnly(options.contains("readonly"));
    // Tab moves on to the dialog's next control, as from every other control.
    edit->setTabChangesFocus(true);
    // Without "hscroll" the lines wrap at the edit's width, so there is nothing to scroll sideways.
    const bool wrap = !options.contains("hscroll");
    edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (wrap) edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(options.contains("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Connected after the initial text is set, so creating the edit sends no EN_CHANGE. Later
    // changes send it whether the user or SetWindowText made them.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { NotifyCommand(edit, EN_CHANGE); });
    widget = edit;
  } else {
    auto* line = new QLineEdit(text, p);
    line->setReadOnly(options.contains("readonly"));
    if (options.contains("password")) line->setEchoMode(QLineEdit::Password);
    if (options.contains("number")) line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
    // An edit has one validator, so with both "number" and "uppercase" given this one replaces the
    // digits check.
    if (options.contains("uppercase")) line->setValidator(new UpperCaseValidator(line));
    if (options.contains("right")) line->setAlignment(Qt::AlignRight);
    if (options.contains("center")) line->setAlignment(Qt::AlignHCenter);
    QObject::connect(line, &QLineEdit::textChanged, line, [line] { NotifyCommand(line, EN_CHANGE); });
    // Qt emits editingFinished on Enter as well as when the focus leaves, so a parent can get
    // EN_KILLFOCUS while the edit still has the focus.
    QObject::connect(line, &QLineEdit::editingFinished, line, [line] { NotifyCommand(line, EN_KILLFOCUS); });
    widget = line;
  }
  widget->setGeometry(rect);
  widget->show();
  return Attach(widget, id);
}

// After Create, one of LineEdit() and TextEdit() answers the widget and the other null. The
// methods below pick their branch by that.
QLineEdit* CEdit::LineEdit() const { return qobject_cast<QLineEdit*>(GetWidget()); }
QPlainTextEdit* CEdit::TextEdit() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }

void CEdit::SetWindowText(const QString& text) {
  if (LineEdit()) LineEdit()->setText(text);
  else if (TextEdit()) TextEdit()->setPlainText(text);
}

QString CEdit::GetWindowText() const {
  if (LineEdit()) return LineEdit()->text();
  if (TextEdit()) return TextEdit()->toPlainText();
  return QString();
}

void CEdit::SetReadOnly(BOOL readOnly) {
  if (LineEdit()) LineEdit()->setReadOnly(readOnly);
  else if (TextEdit()) TextEdit()->setReadOnly(readOnly);
}

BOOL CEdit::IsReadOnly() const {
  if (LineEdit()) return LineEdit()->isReadOnly();
  return TextEdit() && TextEdit()->isReadOnly();
}

void CEdit::SetLimitText(int maxChars) {
  // Zero or less restores 32767, the limit a QLineEdit starts with. An edit of several lines is
  // left unlimited.
  if (LineEdit()) LineEdit()->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

void CEdit::SetSel(int start, int end) {
  // Takes positions as EM_SETSEL does: a negative start selects nothing and puts the cursor at the
  // end, and a negative end means up to the end. QLineEdit wants a length, so in "abcdef" (2, 4)
  // becomes setSelection(2, 2), "cd", and (2, -1) becomes length 4, "cdef".
  if (QLineEdit* e = LineEdit()) {
    if (start < 0) e->end(false);
    else e->setSelection(start, end < 0 ? e->text().size() - start : end - start);
  } else if (QPlainTextEdit* t = TextEdit()) {
    QTextCursor cursor = t->textCursor();
    if (start < 0) {
      cursor.movePosition(QTextCursor::End);
    } else {
      // The first call puts both anchor and cursor at the start, and the second moves the cursor
      // alone, which spans the selection.
      cursor.setPosition(start);
      // characterCount() includes the closing paragraph separator, so the last valid position is
      // one less.
      cursor.setPosition(end < 0 ? t->document()->characterCount() - 1 : end, QTextCursor::KeepAnchor);
    }
    t->setTextCursor(cursor);
  }
}

// The text takes the selection's place, or goes in at the cursor when nothing is selected.
void CEdit::ReplaceSel(const QString& text) {
  if (LineEdit()) LineEdit()->insert(text);
  else if (TextEdit()) TextEdit()->insertPlainText(text);
}

int CEdit::GetLineCount() const {
  // Counts paragraphs, not the lines a wrapped paragraph takes on screen: "a\nb" gives 2 at any
  // width, and an empty edit gives 1.
  if (TextEdit()) return TextEdit()->document()->blockCount();
  return 1;
}

void CEdit::ScrollToEnd() {
  // Works with the scroll bar hidden too, since the bar's value moves the text whether or not it
  // is drawn.
  if (QPlainTextEdit* t = TextEdit()) t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum());
}

void CEdit::SetTextColors(const QColor& text, const QColor& back) {
  if (!GetWidget()) return;
  QPalette palette = GetWidget()->palette();
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, back);
  GetWidget()->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------

BOOL CButton::Create(Kind kind, CWnd* parent, UINT id, const QRect& rect, const QString& text) {
  QWidget* widget = nullptr;
  QWidget* p = ParentWidget(parent);
  switch (kind) {
    case Kind::Push:
    case Kind::DefPush: {
      // Both kinds are the same class and differ in whether the button is the dialog's own
      // default, to which the default mark returns.
      widget = new DialogPushButton(text, p, kind == Kind::DefPush);
      break;
    }
    case Kind::Check: widget = new QCheckBox(text, p); break;
    case Kind::Radio: widget = new QRadioButton(text, p); break;
    case Kind::GroupBox: widget = new QGroupBox(WithoutPrefixes(text), p); break;
  }
  widget->setGeometry(rect);
  // A group box is no QAbstractButton, so it sends no BN_CLICKED.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // Qt emits clicked for the user and for Click(), but not for setChecked, so SetCheck changes
    // the state without telling the parent.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] { NotifyCommand(button, BN_CLICKED); });
  }
  widget->show();
  return Attach(widget, id);
}

QAbstractButton* CButton::Button() const { return qobject_cast<QAbstractButton*>(GetWidget()); }

void CButton::SetWindowText(const QString& text) {
  if (Button()) Button()->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) g->setTitle(text);
}

QString CButton::GetWindowText() const {
  if (Button()) return Button()->text();
  if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) return g->title();
  return QString();
}

int CButton::GetCheck() const {
  // Check boxes are asked first because only they have the third state. A push button answers
  // BST_UNCHECKED.
  if (auto* c = qobject_cast<QCheckBox*>(GetWidget())) {
    return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  return Button() && Button()->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
  if (auto* c = qobject_cast<QCheckBox*>(GetWidget())) {
    // Any state other than BST_INDETERMINATE and zero counts as checked.
    c->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    return;
  }
  // Push buttons are not checkable and are left alone; what remains here is the radio button.
  if (QAbstractButton* b = Button(); b && b->isCheckable()) {
    // Unchecking one radio of an exclusive group needs the group to let go for a moment.
    QButtonGroup* group = b->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !state) group->setExclusive(false);
    b->setChecked(state != 0);
    // Turned on again at once, so the next choice in the group unchecks the others as before. The
    // group may now have no button checked.
    if (exclusive && !state) group->setExclusive(true);
  }
}

void CButton::Click() {
  // Takes the same path as a user's click, including BN_CLICKED to the parent. A disabled button
  // ignores it.
  if (Button()) Button()->click();
}

void CButton::SetIcon(const QPixmap& icon) {
  if (!Button()) return;
  // cacheKey() names the picture's content, so the key tells which picture was set last; 0 stands
  // for no icon.
  m_iconKey = icon.isNull() ? 0 : icon.cacheKey();
  Button()->setIcon(icon.isNull() ? QIcon() : QIcon(icon));
  // Without this Qt would shrink a larger picture to the style's usual icon size.
  if (!icon.isNull()) Button()->setIconSize(icon.size());
}

// Asks the style how much of the given size is left for the contents and answers the rest, which
// frame, margins or check mark take up. If a style leaves 67 by 15 of a 75 by 23 button, the
// answer is 8 by 8.
QSize ButtonRoomBesideText(const QAbstractButton* button, const QSize& size) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = QRect(QPoint(0, 0), size);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) {
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(button)) {
    contents = QStyle::SE_RadioButtonContents;
  } else {
    // Any push button shows as the default one while it has the focus: its mark takes room too.
    option.features |= QStyleOptionButton::AutoDefaultButton;
  }
  return size - button->style()->subElementRect(contents, &option, button).size();
}

// ---------------------------------------------------------------------------------------------

BOOL CComboBox::Create(CWnd* parent, UINT id, const QRect& rect, bool editable) {
  auto* combo = new QComboBox(ParentWidget(parent));
  combo->setEditable(editable);
  if (editable) {
    // A drop-down combo's text is what the operator typed, and Enter in it presses the dialog's
    // default button, as in an edit. Qt's inline completion would make the first Enter only take
    // the entry it offers (a longer one, or the list's first entry for text selected by Tab), and
    // Enter would file the typed text into the list.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
  }
  // A combo's rectangle may include room for the dropped list, so the height is limited to that of
  // the closed box: 100 with a size hint of 24 becomes 24, while 20 stays 20.
  combo->setGeometry(rect.x(), rect.y(), rect.width(), std::min(rect.height(), combo->sizeHint().height()));
  // Qt emits activated for the user's choice only, so SetCurSel stays silent. Choosing the current
  // entry again sends CBN_SELCHANGE too.
  QObject::connect(combo, &QComboBox::activated, combo, [combo] { NotifyCommand(combo, CBN_SELCHANGE); });
  QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo] {
    // Typing marks the line edit as modified and setting its text clears the mark, so
    // CBN_EDITCHANGE is left out for SetWindowText and for an entry taken from the list.
    if (combo->lineEdit() && combo->lineEdit()->isModified()) NotifyCommand(combo, CBN_EDITCHANGE);
  });
  combo->show();
  return Attach(combo, id);
}

QComboBox* CComboBox::Combo() const { return qobject_cast<QComboBox*>(GetWidget()); }

int CComboBox::AddString(const QString& text) {
  if (!Combo()) return CB_ERR;
  // Goes to the end whatever the text. Qt makes the first entry of an empty combo the current one.
  Combo()->addItem(text);
  return Combo()->count() - 1;
}

int CComboBox::InsertString(int index, const QString& text) {
  if (!Combo()) return CB_ERR;
  // An index outside the list, such as -1, means the end, and the answer is the place really used.
  if (index < 0 || index > Combo()->count()) index = Combo()->count();
  Combo()->insertItem(index, text);
  return index;
}

int CComboBox::DeleteString(int index) {
  if (!Combo() || index < 0 || index >= Combo()->count()) return CB_ERR;
  Combo()->removeItem(index);
  // As with CB_DELETESTRING, the answer is the number of entries left, not an index.
  return Combo()->count();
}

void CComboBox::ResetContent() {
  if (Combo()) Combo()->clear();
}

int CComboBox::GetCount() const { return Combo() ? Combo()->count() : 0; }
int CComboBox::GetCurSel() const { return Combo() ? Combo()->currentIndex() : CB_ERR; }

int CComboBox::SetCurSel(int index) {
  if (!Combo() || index >= Combo()->count()) return CB_ERR;
  Combo()->setCurrentIndex(index < 0 ? -1 : index);
  // Clearing the selection with a negative index succeeds and still answers CB_ERR, as
  // CB_SETCURSEL does, so the answer alone does not show a failure.
  return index < 0 ? CB_ERR : index;
}

QString CComboBox::GetLBText(int index) const { return Combo() ? Combo()->itemText(index) : QString(); }

int CComboBox::FindStringExact(int start, const QString& text) const {
  if (!Combo()) return CB_ERR;
  const int n = Combo()->count();
  // Starts behind start and wraps round, so start itself comes last: with 4 entries and start 2
  // the order is 3, 0, 1, 2. A start of -1 searches from the top. In an empty list the loop never
  // runs, so there is no division by zero.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    if (Combo()->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}

int CComboBox::SelectString(int start, const QString& text) {
  if (!Combo()) return CB_ERR;
  const int n = Combo()->count();
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    // Takes the first entry beginning with the text, in the same wrapping order and ignoring case,
    // and selects it.
    if (Combo()->itemText(i).startsWith(text, Qt::CaseInsensitive)) return SetCurSel(i);
  }
  return CB_ERR;
}

void CComboBox::SetItemData(int index, std::intptr_t data) {
  // Stored as a 64-bit integer, wide enough for a pointer. GetItemData answers 0 for an entry
  // without data, so a stored 0 looks the same as none.
  if (Combo()) Combo()->setItemData(index, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t CComboBox::GetItemData(int index) const {
  return Combo() ? static_cast<std::intptr_t>(Combo()->itemData(index).toLongLong()) : 0;
}

void CComboBox::SetWindowText(const QString& text) {
  if (!Combo()) return;
  // An editable combo takes any text. A fixed list can show only its own entries, and findText
  // respects case here, unlike FindStringExact; without a match it gives -1, which clears the
  // selection.
  if (Combo()->isEditable()) Combo()->setEditText(text);
  else SetCurSel(Combo()->findText(text));
}

QString CComboBox::GetWindowText() const { return Combo() ? Combo()->currentText() : QString(); }

// ---------------------------------------------------------------------------------------------

BOOL CListBox::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* list = new QListWidget(ParentWidget(parent));
  list->setGeometry(rect);
  // Reports changes made by the user. The methods below block the list's signals while they change
  // it, so that filling or selecting from code does not send LBN_SELCHANGE.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] { NotifyCommand(list, LBN_SELCHANGE); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] { NotifyCommand(list, LBN_DBLCLK); });
  list->show();
  return Attach(list, id);
}

QListWidget* CListBox::List() const { return qobject_cast<QListWidget*>(GetWidget()); }

int CListBox::AddString(const QString& text) {
  if (!List()) return LB_ERR;
  const QSignalBlocker quiet(List());
  if (List()->isSortingEnabled()) {
    // Giving the list as parent inserts the item at its sorted place, so its index has to be asked
    // for afterwards rather than taken from the count.
    auto* item = new QListWidgetItem(text, List());
    return List()->row(item);
  }
  List()->addItem(text);
  return List()->count() - 1;
}

int CListBox::InsertString(int index, const QString& text) {
  if (!List()) return LB_ERR;
  const QSignalBlocker quiet(List());
  if (index < 0 || index > List()->count()) index = List()->count();
  List()->insertItem(index, text);
  return index;
}

int CListBox::DeleteString(int index) {
  if (!List() || index < 0 || index >= List()->count()) return LB_ERR;
  const QSignalBlocker quiet(List());
  // takeItem hands the item's ownership to the caller, so it must be deleted here.
  delete List()->takeItem(index);
  return List()->count();
}

void CListBox::ResetContent() {
  if (!List()) return;
  const QSignalBlocker quiet(List());
  List()->clear();
}

int CListBox::GetCount() const { return List() ? List()->count() : 0; }
int CListBox::GetCurSel() const { return List() ? List()->currentRow() : LB_ERR; }

int CListBox::SetCurSel(int index) {
  if (!List() || index >= List()->count()) return LB_ERR;
  const QSignalBlocker quiet(List());
  List()->setCurrentRow(index);
  // Taking away the current row need not take away the highlight, so the selection is cleared as
  // well.
  if (index < 0) List()->clearSelection();
  return index;
}

QString CListBox::GetText(int index) const {
  QListWidgetItem* item = List() ? List()->item(index) : nullptr;
  return item ? item->text() : QString();
}

int CListBox::FindStringExact(int start, const QString& text) const {
  if (!List()) return LB_ERR;
  const int n = List()->count();
  // Same search order as in the combo box: from behind start, round the end, with start itself
  // last.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    if (List()->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return LB_ERR;
}

void CListBox::SetTopIndex(int index) {
  // Goes as far as the scroll range allows, so one of the last entries may end up below the top.
  // An index outside the list has no item and is ignored.
  if (QListWidgetItem* item = List() ? List()->item(index) : nullptr) List()->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------------------------------------

BOOL CListCtrl::Create(CWnd* parent, UINT id, const QRect& rect) {
  QTableWidget* table = CreateTable(parent, rect);
  table->setItemDelegate(new CellDelegate(table));
  QObject::connect(table, &QTableWidget::itemSelectionChanged, table, [table] {
    // Carries the current cell, which can remain when the selection is cleared. A handler that
    // needs the selection should ask GetSelectedRow.
    NotifyList(table, LVN_ITEMCHANGED, table->currentRow(), table->currentColumn());
  });
  QObject::connect(table, &QTableWidget::cellClicked, table, [table](int r, int c) { NotifyList(table, NM_CLICK, r, c); });
  QObject::connect(table, &QTableWidget::cellDoubleClicked, table, [table](int r, int c) { NotifyList(table, NM_DBLCLK, r, c); });
  QObject::connect(table, &QTableWidget::customContextMenuRequested, table, [table](const QPoint& p) {
    const QModelIndex index = table->indexAt(p);
    // A right click below the last row or beside the last column is reported too, with -1 for
    // both, so the parent can offer a menu for the empty area.
    NotifyList(table, NM_RCLICK, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
  });
  QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, table,
                   [table](int c) { NotifyList(table, LVN_COLUMNCLICK, -1, c); });
  table->show();
  return Attach(table, id);
}

QTableWidget* CListCtrl::CreateTable(CWnd* parent, const QRect& rect) {
  auto* table = new QTableWidget(ParentWidget(parent));
  table->setGeometry(rect);
  table->verticalHeader()->hide();
  // Rows are the font's height plus 4 pixels: a font 16 high gives rows of 20.
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->setShowGrid(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->horizontalHeader()->setHighlightSections(false);
  // This policy makes a right click emit customContextMenuRequested, on which the NM_RCLICK notice
  // depends.
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  // The arrows move between rows; Tab moves on to the dialog's next control.
  table->setTabKeyNavigation(false);
  return table;
}

Qt::Alignment AlignmentOfFormat(int format) {
  // Any format other than centre or right is treated as left; cells are always centred vertically.
  return (format == LVCFMT_CENTER ? Qt::AlignHCenter : format == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QTableWidget* CListCtrl::Table() const { return qobject_cast<QTableWidget*>(GetWidget()); }

int CListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
  QTableWidget* t = Table();
  if (!t) return -1;
  if (column < 0 || column > t->columnCount()) column = t->columnCount();
  t->insertColumn(column);
  auto* header = new QTableWidgetItem(heading);
  header->setTextAlignment(AlignmentOfFormat(format));
  // The format is kept in the heading so that SetItemText can align each cell of the column later,
  // wherever the column has moved by then.
  header->setData(Qt::UserRole, format);
  t->setHorizontalHeaderItem(column, header);
  t->setColumnWidth(column, width);
  return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
  if (!Table() || column < 0 || column >= Table()->columnCount()) return FALSE;
  Table()->removeColumn(column);
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return Table() ? Table()->columnCount() : 0; }

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  if (!Table() || column < 0 || column >= Table()->columnCount()) return FALSE;
  // Zero or less hides the column instead of leaving a sliver, and a later positive width shows it
  // again. GetColumnWidth answers 0 for a hidden column, so the two agree.
  if (width <= 0) {
    Table()->setColumnHidden(column, true);
  } else {
    Table()->setColumnHidden(column, false);
    Table()->setColumnWidth(column, width);
  }
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  if (!Table() || column < 0 || column >= Table()->columnCount()) return 0;
  return Table()->isColumnHidden(column) ? 0 : Table()->columnWidth(column);
}

void CListCtrl::SetColumnResizable(int column, bool resizable) {
  if (!Table() || column < 0 || column >= Table()->columnCount()) return;
  Table()->horizontalHeader()->setSectionResizeMode(column, resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void CListCtrl::SetExtendedStyle(DWORD styles) {
  // Styles are added to those already set; passing fewer does not remove one. Check boxes go on
  // the rows present now, and InsertItem gives them to later rows.
  m_exStyle |= styles;
  if (!Table()) return;
  Table()->setShowGrid((m_exStyle & LVS_EX_GRIDLINES) != 0);
  if (m_exStyle & LVS_EX_CHECKBOXES) {
    for (int row = 0; row < Table()->rowCount(); ++row) MakeCheckable(row);
  }
}

// Makes the first cell if the row has none, since the box belongs to a cell. A row that already
// has a check state keeps it, so calling this again does not untick anything.
void CListCtrl::MakeCheckable(int row) {
  QTableWidget* t = Table();
  if (!t || t->columnCount() == 0) return;
  QTableWidgetItem* item = t->item(row, 0);
  if (!item) {
    item = new QTableWidgetItem;
    t->setItem(row, 0, item);
  }
  // A new item's flags already allow checking; only a check state makes the box show, ticked or not.
  if (item->data(Qt::CheckStateRole).isValid()) return;
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

BOOL CListCtrl::SetCheck(int row, BOOL checked) {
  // Answers FALSE and changes nothing unless LVS_EX_CHECKBOXES was set before.
  if (!Table() || !(m_exStyle & LVS_EX_CHECKBOXES) || row < 0 || row >= Table()->rowCount()) return FALSE;
  MakeCheckable(row);
  Table()->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

BOOL CListCtrl::GetCheck(int row) const {
  QTableWidgetItem* item = Table() ? Table()->item(row, 0) : nullptr;
  return item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked;
}

int CListCtrl::InsertItem(int row, const QString& text) {
  QTableWidget* t = Table();
  if (!t) return -1;
  // A row outside the table means the end, so -1 appends. The caller should use the returned row
  // for SetItemText and SetItemData.
  if (row < 0 || row > t->rowCount()) row = t->rowCount();
  t->insertRow(row);
  // Cells carry their own colours by position; rows below the new one move down with their text
  // while colours set by position stay where they were set.
  if (t->columnCount() > 0) t->setItem(row, 0, new QTableWidgetItem(text));
  if (m_exStyle & LVS_EX_CHECKBOXES) MakeCheckable(row);
  return row;
}

BOOL CListCtrl::DeleteItem(int row) {
  if (!Table() || row < 0 || row >= Table()->rowCount()) return FALSE;
  Table()->removeRow(row);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (!Table()) return FALSE;
  // Columns and headings stay, and so do colours set by position, which would show on new rows
  // until ClearCellColors is called.
  Table()->setRowCount(0);
  return TRUE;
}

int CListCtrl::GetItemCount() const { return Table() ? Table()->rowCount() : 0; }

BOOL CListCtrl::SetItemText(int row, int column, const QString& text) {
  QTableWidget* t = Table();
  if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return FALSE;
  QTableWidgetItem* item = t->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    t->setItem(row, column, item);
  }
  // Aligned on every call, because a cell knows nothing of its column's format until a text is set
  // through here.
  if (QTableWidgetItem* header = t->horizontalHeaderItem(column)) {
    const int format = header->data(Qt::UserRole).toInt();
    item->setTextAlignment(AlignmentOfFormat(format));
  }
  item->setText(text);
  return TRUE;
}

QString CListCtrl::GetItemText(int row, int column) const {
  QTableWidgetItem* item = Table() ? Table()->item(row, column) : nullptr;
  return item ? item->text() : QString();
}

BOOL CListCtrl::SetItemData(int row, std::intptr_t data) {
  if (!Table() || row < 0 || row >= Table()->rowCount() || Table()->columnCount() == 0) return FALSE;
  // The row's value lives in its first cell, which is made if missing. It therefore moves with the
  // row when others are inserted or deleted, and goes when the first column is deleted.
  if (!Table()->item(row, 0)) Table()->setItem(row, 0, new QTableWidgetItem);
  Table()->item(row, 0)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return TRUE;
}

std::intptr_t CListCtrl::GetItemData(int row) const {
  QTableWidgetItem* item = Table() ? Table()->item(row, 0) : nullptr;
  return item ? static_cast<std::intptr_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

void CListCtrl::SetImageList(const CImageList* images) {
  // The list is borrowed, not copied, so it must outlive later SetItemImage calls. Null makes
  // those calls answer FALSE.
  m_images = images;
  if (Table() && images) Table()->setIconSize(images->GetImageSize());
}

BOOL CListCtrl::SetItemImage(int row, int column, int image) {
  QTableWidget* t = Table();
  if (!t || !m_images || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return FALSE;
  if (!t->item(row, column)) t->setItem(row, column, new QTableWidgetItem);
  t->item(row, column)->setIcon(QIcon(m_images->GetImage(image)));
  return TRUE;
}

int CListCtrl::GetSelectedRow() const {
  if (!Table()) return -1;
  // Asks the selection rather than the current cell, which can exist with nothing selected. Only
  // one row can be selected, so the first is the answer.
  const auto rows = Table()->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void CListCtrl::SetSelectedRow(int row) {
  if (!Table()) return;
  // Signals are not blocked here, unlike in the list box: a change of selection made from code
  // sends LVN_ITEMCHANGED as well.
  if (row < 0) Table()->clearSelection();
  else Table()->selectRow(row);
}

void CListCtrl::EnsureVisible(int row) {
  if (Table() && row >= 0 && row < Table()->rowCount()) Table()->scrollTo(Table()->model()->index(row, 0));
}

QRect CListCtrl::GetCellRect(int row, int column) const {
  QTableWidget* t = Table();
  if (!t) return QRect();
  const QRect r = t->visualRect(t->model()->index(row, column));
  // visualRect counts from the viewport, which starts below the headings. With the viewport at (1,
  // 25), a cell at (0, 0) is answered as (1, 25) in the control's own coordinates. A cell that
  // does not exist has an empty size.
  return QRect(t->viewport()->mapTo(t, r.topLeft()), r.size());
}

void CListCtrl::SetScrollBarsVisible(bool horizontal, bool vertical) {
  if (!Table()) return;
  Table()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  Table()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CListCtrl::SetCellColors(int row, int column, COLORREF text, COLORREF back) {
  // Keyed by position and not checked against the table, so colours may be set before the rows
  // exist. The delegate reads them while painting, hence the repaint.
  m_cellColors[{row, column}] = {text, back};
  if (Table()) Table()->viewport()->update();
}

void CListCtrl::ClearCellColors() {
  m_cellColors.clear();
  if (Table()) Table()->viewport()->update();
}

bool CListCtrl::GetCellColors(int row, int column, COLORREF& text, COLORREF& back) const {
  auto it = m_cellColors.find({row, column});
  // Without an entry text and back are left untouched, so a caller must test the answer before
  // using them.
  if (it == m_cellColors.end()) return false;
  text = it->second.first;
  back = it->second.second;
  return true;
}

void CListCtrl::SetReportTheme(const ReportTheme& theme) {
  QTableWidget* t = Table();
  if (!t) return;
  QPalette palette = t->palette();
  palette.setColor(QPalette::Base, ColorFromRef(theme.background));
  palette.setColor(QPalette::Text, ColorFromRef(theme.text));
  // Set for both groups so that the selected row looks the same when the window is not the active
  // one.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, ColorFromRef(theme.selectedBack));
    palette.setColor(group, QPalette::HighlightedText, ColorFromRef(theme.selectedText));
  }
  // Without an odd row colour in the theme, all rows share the background.
  t->setAlternatingRowColors(theme.oddRowBack.has_value());
  if (theme.oddRowBack) palette.setColor(QPalette::AlternateBase, ColorFromRef(*theme.oddRowBack));
  t->setPalette(palette);
  t->viewport()->update();
}

// ---------------------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* bar = new QProgressBar(ParentWidget(parent));
  bar->setGeometry(rect);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  // A new QProgressBar stands at -1, below its range. Starting at 0 makes the first SetPos answer
  // 0 as the old position.
  bar->setValue(0);
  bar->show();
  return Attach(bar, id);
}

QProgressBar* CProgressCtrl::Bar() const { return qobject_cast<QProgressBar*>(GetWidget()); }

void CProgressCtrl::SetRange(int lower, int upper) {
  // An upper end below the lower one is raised to it, so (10, 5) becomes the single value 10.
  if (Bar()) Bar()->setRange(lower, std::max(lower, upper));
}

int CProgressCtrl::SetPos(int pos) {
  if (!Bar()) return 0;
  const int old = Bar()->value();
  // Qt ignores a value outside the range, so it is brought to the nearer end instead: 140 in 0 to
  // 100 shows a full bar. The answer is the position before the call.
  Bar()->setValue(std::clamp(pos, Bar()->minimum(), Bar()->maximum()));
  return old;
}

int CProgressCtrl::GetPos() const { return Bar() ? Bar()->value() : 0; }

void CProgressCtrl::SetBarColor(COLORREF color) {
  m_barColor = color;
  if (!Bar()) return;
  QPalette palette = Bar()->palette();
  // Highlight is the role from which Qt's usual styles paint the filled part of the bar.
  palette.setColor(QPalette::Highlight, ColorFromRef(color));
  Bar()->setPalette(palette);
  Bar()->update();
}

// ---------------------------------------------------------------------------------------------

BOOL CSliderCtrl::Create(CWnd* parent, UINT id, const QRect& rect, bool vertical) {
  auto* slider = new NotifyingSlider(vertical ? Qt::Vertical : Qt::Horizontal, ParentWidget(parent));
  slider->setGeometry(rect);
  // Turns the slider's own actions into scroll codes. During a drag each move sends TB_THUMBTRACK;
  // the final TB_THUMBPOSITION and TB_ENDTRACK come from NotifyingSlider when the mouse button is
  // released.
  QObject::connect(slider, &QSlider::actionTriggered, slider, [slider](int action) {
    UINT code = TB_THUMBPOSITION;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
      case QAbstractSlider::SliderMove: code = TB_THUMBTRACK; break;
      case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
      default: break;
    }
    slider->Scroll(code);
  });
  slider->show();
  return Attach(slider, id);
}

QSlider* CSliderCtrl::Slider() const { return qobject_cast<QSlider*>(GetWidget()); }

void CSliderCtrl::SetRange(int lower, int upper) {
  if (Slider()) Slider()->setRange(lower, std::max(lower, upper));
}

void CSliderCtrl::SetPos(int pos) {
  // Setting the value is no slider action, so the parent hears nothing. Qt keeps the value within
  // the range.
  if (Slider()) Slider()->setValue(pos);
}

int CSliderCtrl::GetPos() const { return Slider() ? Slider()->value() : 0; }

void CSliderCtrl::SetTicFreq(int frequency) {
  if (!Slider()) return;
  Slider()->setTickInterval(frequency);
  // Below means to the right when the slider is vertical.
  Slider()->setTickPosition(QSlider::TicksBelow);
}

// ---------------------------------------------------------------------------------------------

BOOL CIPAddressCtrl::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* edit = new QLineEdit(ParentWidget(parent));
  edit->setGeometry(rect);
  // The branches cover 250 to 255, 200 to 249, 100 to 199 and 0 to 99, so 256 and a leading zero
  // as in "07" do not match.
  const QString octet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
  // Every number is optional, so an address can be typed piece by piece: "", "10." and "10..0" all
  // pass. At most three dots are allowed, which keeps out a fifth number. A text that passes may
  // therefore be incomplete, and GetAddress tells how many numbers it has.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QString("^(%1?\\.){0,3}%1?$").arg(octet)), edit));
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { NotifyCommand(edit, EN_CHANGE); });
  edit->show();
  return Attach(edit, id);
}

QLineEdit* CIPAddressCtrl::LineEdit() const { return qobject_cast<QLineEdit*>(GetWidget()); }

void CIPAddressCtrl::SetAddress(std::uint32_t a) {
  // The highest byte is the first number: 0xC0A80001 is shown as 192.168.0.1.
  SetAddress(static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF), static_cast<int>((a >> 8) & 0xFF),
             static_cast<int>(a & 0xFF));
}

void CIPAddressCtrl::SetAddress(int f0, int f1, int f2, int f3) {
  // Only the low 8 bits of each number are used, so 256 is written as 0.
  if (LineEdit()) LineEdit()->setText(QString("%1.%2.%3.%4").arg(f0 & 0xFF).arg(f1 & 0xFF).arg(f2 & 0xFF).arg(f3 & 0xFF));
}

int CIPAddressCtrl::GetAddress(std::uint32_t& address) const {
  address = 0;
  if (!LineEdit()) return 0;
  const QStringList parts = LineEdit()->text().split('.');
  int filled = 0;
  // Always shifts in four bytes, with 0 for an empty or absent number, so the others keep their
  // places. "10..0.7" gives 0x0A000007 and the answer 3; an empty edit gives 0 and 0.
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = i < parts.size() ? parts[i].toInt(&ok) : 0;
    if (ok) ++filled;
    address = (address << 8) | static_cast<std::uint32_t>(ok ? v & 0xFF : 0);
  }
  return filled;
}

void CIPAddressCtrl::ClearAddress() {
  if (LineEdit()) LineEdit()->clear();
}

bool CIPAddressCtrl::IsBlank() const { return !LineEdit() || LineEdit()->text().remove('.').trimmed().isEmpty(); }

// ---------------------------------------------------------------------------------------------

BOOL CTreeCtrl::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* tree = new QTreeWidget(ParentWidget(parent));
  tree->setGeometry(rect);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  // Fires when the current item changes for whatever reason, so SelectItem also sends
  // TVN_SELCHANGED. The notice does not name the item; the handler asks GetSelectedItem.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [tree] {
    CWnd* control = WrapperOf(tree);
    CWnd* parentWnd = control ? control->GetParent() : nullptr;
    if (!parentWnd) return;
    NMHDR record{control->GetSafeHwnd(), control->GetDlgCtrlID(), TVN_SELCHANGED};
    parentWnd->SendMessage(WM_NOTIFY, control->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [tree] {
    CWnd* control = WrapperOf(tree);
    CWnd* parentWnd = control ? control->GetParent() : nullptr;
    if (!parentWnd) return;
    NMHDR record{control->GetSafeHwnd(), control->GetDlgCtrlID(), NM_DBLCLK};
    parentWnd->SendMessage(WM_NOTIFY, control->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
  });
  tree->show();
  return Attach(tree, id);
}

QTreeWidget* CTreeCtrl::Tree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

CTreeCtrl::Item CTreeCtrl::InsertItem(const QString& text, Item parent) {
  if (!Tree()) return nullptr;
  // The parent item or the tree owns the new item. Callers keep plain pointers, which are no
  // longer valid after DeleteAllItems.
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree());
  item->setText(0, text);
  return item;
}

void CTreeCtrl::DeleteAllItems() {
  if (Tree()) Tree()->clear();
}

CTreeCtrl::Item CTreeCtrl::GetSelectedItem() const { return Tree() ? Tree()->currentItem() : nullptr; }

void CTreeCtrl::SelectItem(Item item) {
  if (Tree()) Tree()->setCurrentItem(item);
}

QString CTreeCtrl::GetItemText(Item item) const { return item ? item->text(0) : QString(); }

void CTreeCtrl::SetItemData(Item item, std::intptr_t data) {
  // The value sits in the user role of the one column, apart from the text. An item without a
  // value answers 0.
  if (item) item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t CTreeCtrl::GetItemData(Item item) const {
  return item ? static_cast<std::intptr_t>(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

void CTreeCtrl::Expand(Item item, bool expand) {
  if (item) item->setExpanded(expand);
}

// ---------------------------------------------------------------------------------------------

BOOL CBrowseEdit::Create(CWnd* parent, UINT id, const QRect& rect, PickerRequest::Kind kind) {
  m_kind = kind;
  // The box around edit and button is the widget that gets attached, so to the parent both are one
  // control with one ID.
  auto* box = new QWidget(ParentWidget(parent));
  box->setGeometry(rect);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* edit = new QLineEdit(box);
  // LineEdit() finds the edit by this name, so the two must stay the same.
  edit->setObjectName("edit");
  auto* button = new QToolButton(box);
  button->setObjectName("browse");
  button->setText("...");
  layout->addWidget(edit, 1);
  layout->addWidget(button);
  // Sent in the name of the box: the inner edit is not attached to a wrapper or given an ID here.
  QObject::connect(edit, &QLineEdit::textChanged, box, [box] { NotifyCommand(box, EN_CHANGE); });
  QObject::connect(edit, &QLineEdit::editingFinished, box, [box] { NotifyCommand(box, EN_KILLFOCUS); });
  QObject::connect(button, &QToolButton::clicked, box, [box] {
    // The wrapper is looked up at the click and must be a CBrowseEdit; if another kind of wrapper
    // has taken over, the click does nothing.
    if (auto* self = dynamic_cast<CBrowseEdit*>(WrapperOf(box))) self->Browse();
  });
  box->show();
  return Attach(box, id);
}

QLineEdit* CBrowseEdit::LineEdit() const { return GetWidget() ? GetWidget()->findChild<QLineEdit*>("edit") : nullptr; }

void CBrowseEdit::SetWindowText(const QString& text) {
  if (LineEdit()) LineEdit()->setText(text);
}

QString CBrowseEdit::GetWindowText() const { return LineEdit() ? LineEdit()->text() : QString(); }

void CBrowseEdit::Browse() {
  PickerRequest request;
  request.kind = m_kind;
  // The text now in the edit is where the picker starts.
  request.initialPath = GetWindowText();
  request.filter = m_filter;
  request.defaultSuffix = m_defaultSuffix;
  request.parent = GetWidget() ? GetWidget()->window() : nullptr;
  // Cancelling leaves the text as it was. A new path goes in through SetWindowText, so the parent
  // gets EN_CHANGE as if it had been typed.
  if (const auto path = PickPath(request)) SetWindowText(*path);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<CWnd> CreateControl(const DialogControl& c, CWnd* parent, const QRect& px) {
  // Builds the wrapper named by the kind, creates its widget at the given pixels and hands
  // ownership to the caller. A kind not listed here gives a null pointer, which callers must
  // expect.
  const QString& k = c.kind;
  std::unique_ptr<CWnd> made;
  if (k == "static" || k == "icon") {
    auto s = std::make_unique<CStatic>();
    // For an icon the text names the picture resource, so it is not shown as a caption.
    s->Create(parent, c.id, px, k == "icon" ? QString() : c.text, c.flags);
    if (k == "icon") {
      // An icon fills its control, whatever the size of the picture it comes from.
      const QImage image = toolkit::LoadImageResource(c.text);
      if (!image.isNull()) {
        // The proportions are kept, so the picture fits inside the rectangle: 32 by 32 in a
        // control of 20 by 40 becomes 20 by 20.
        s->SetImage(QPixmap::fromImage(image.scaled(px.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      }
    }
    if (c.Has("link")) s->SetLink(c.Value("url"));
    made = std::move(s);
  } else if (k == "edit") {
    auto e = std::make_unique<CEdit>();
    e->Create(parent, c.id, px, c.text, c.flags);
    made = std::move(e);
  } else if (k == "button" || k == "defbutton" || k == "check" || k == "radio" || k == "groupbox") {
    auto b = std::make_unique<CButton>();
    const CButton::Kind kind = k == "defbutton" ? CButton::Kind::DefPush
                               : k == "check"   ? CButton::Kind::Check
                               : k == "radio"   ? CButton::Kind::Radio
                               : k == "groupbox" ? CButton::Kind::GroupBox
                                                : CButton::Kind::Push;
    b->Create(kind, parent, c.id, px, c.text);
    if (c.values.count("icon")) b->SetIcon(QPixmap::fromImage(toolkit::LoadImageResource(c.Value("icon"))));
    made = std::move(b);
  } else if (k == "combo") {
    auto cb = std::make_unique<CComboBox>();
    cb->Create(parent, c.id, px, c.Has("dropdown"));
    if (c.values.count("items")) {
      for (const QString& item : c.Value("items").split('|')) cb->AddString(item);
    }
    // Sorts once the entries are in and only this time: a string added later goes to the end. The
    // list box below switches sorting on before it is filled and so stays sorted.
    if (c.Has("sort") && cb->Combo()) cb->Combo()->model()->sort(0);
    made = std::move(cb);
  } else if (k == "listbox") {
    auto lb = std::make_unique<CListBox>();
    lb->Create(parent, c.id, px);
    if (c.Has("sort") && lb->List()) lb->List()->setSortingEnabled(true);
    if (c.values.count("items")) {
      for (const QString& item : c.Value("items").split('|')) lb->AddString(item);
    }
    made = std::move(lb);
  } else if (k == "list") {
    auto l = std::make_unique<CListCtrl>();
    l->Create(parent, c.id, px);
    made = std::move(l);
  } else if (k == "report") {
    auto r = std::make_unique<CXTPReportControl>();
    r->Create(parent, c.id, px);
    made = std::move(r);
  } else if (k == "progress" || k == "slider") {
    // The range is "lower,upper". Without exactly two parts it stays 0 to 100, and a part that is
    // no number counts as 0.
    int lower = 0, upper = 100;
    if (c.values.count("range")) {
      const QStringList r = c.Value("range").split(',');
      if (r.size() == 2) {
        lower = r[0].toInt();
        upper = r[1].toInt();
      }
    }
    if (k == "progress") {
      auto pr = std::make_unique<CProgressCtrl>();
      pr->Create(parent, c.id, px);
      pr->SetRange(lower, upper);
      made = std::move(pr);
    } else {
      auto sl = std::make_unique<CSliderCtrl>();
      sl->Create(parent, c.id, px, c.Has("vertical"));
      sl->SetRange(lower, upper);
      made = std::move(sl);
    }
  } else if (k == "ipaddress") {
    auto ip = std::make_unique<CIPAddressCtrl>();
    ip->Create(parent, c.id, px);
    made = std::move(ip);
  } else if (k == "tree") {
    auto t = std::make_unique<CTreeCtrl>();
    t->Create(parent, c.id, px);
    made = std::move(t);
  } else if (k == "browse") {
    auto b = std::make_unique<CBrowseEdit>();
    // "folder" is tested before "save", so it wins if both are given; with neither, the control
    // picks a file to open.
    b->Create(parent, c.id, px, c.Has("folder") ? PickerRequest::Kind::Folder : c.Has("save") ? PickerRequest::Kind::SaveFile : PickerRequest::Kind::OpenFile);
    b->SetFilter(c.Value("filter"));
    b->SetWindowText(c.text);
    made = std::move(b);
  } else if (k == "custom") {
    auto w = std::make_unique<CWnd>();
    w->Create(parent, c.id, px, true);
    made = std::move(w);
  }
  // Done last because the Create methods above show their widget, which would undo an earlier
  // hide.
  if (made && made->GetWidget()) {
    if (c.Has("disabled")) made->EnableWindow(FALSE);
    if (c.Has("hidden")) made->ShowWindow(SW_HIDE);
  }
  return made;
}
